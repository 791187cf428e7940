# How the check scripts become tests. A check is one script run by
#   cmake -D<value>... [-DCOMMAND_FILE=<file>] -P <script>
# where the file holds the command it runs, if any.
# and each check is proven on every run by a known-bad input of its own,
# which it must reject with its message.

set(stringa_tests_common_dir ${CMAKE_CURRENT_LIST_DIR})

# A script that warns (a deprecated command, say) fails by its name,
# whether or not its checks pass.
set(stringa_script_fail_expression "CMake [A-Za-z ]*Warning|warning:")

# stringa_command_file(<out> <name> <command>...): writes the command, one
# argument a line (generator expressions evaluated), to a file named after
# <name>, and sets <out> to the -DCOMMAND_FILE=... that gives it to a script.
function(stringa_command_file out name)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/commands/${name}.txt)
  list(JOIN ARGN "\n" content)
  file(GENERATE OUTPUT ${file} CONTENT "${content}\n")
  set(${out} -DCOMMAND_FILE=${file} PARENT_SCOPE)
endfunction()

# stringa_check(<test name> SCRIPT <script> [LABELS <label>...]
#               [PROPERTIES <property> <value>...] [ARGS <-Dvalue>...] [COMMAND <command>...])
function(stringa_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT" "LABELS;PROPERTIES;ARGS;COMMAND")
  set_property(GLOBAL APPEND PROPERTY stringa_checks ${name})
  stringa_command_file(command ${name} ${arg_COMMAND})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${arg_ARGS} ${command} -P ${arg_SCRIPT})
  set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}"
                       FAIL_REGULAR_EXPRESSION "${stringa_script_fail_expression}" ${arg_PROPERTIES})
endfunction()

# stringa_check_rejects(<check's test name> <fault> EXPECT <regex> SCRIPT <script> ...)
# The test <check's test name>.Rejects<fault>: the same script, given the
# known-bad input in ARGS and COMMAND, must fail with a message matching
# EXPECT.
function(stringa_check_rejects name fault)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SCRIPT;EXPECT" "LABELS;PROPERTIES;ARGS;COMMAND")
  set_property(GLOBAL APPEND PROPERTY stringa_proven_checks ${name})
  stringa_command_file(command ${name}.Rejects${fault}.check ${arg_COMMAND})
  stringa_command_file(check ${name}.Rejects${fault} ${CMAKE_COMMAND} ${arg_ARGS} ${command} -P ${arg_SCRIPT})
  add_test(NAME ${name}.Rejects${fault}
           COMMAND ${CMAKE_COMMAND} "-DEXPECTED=${arg_EXPECT}" -DCHECK_NAME=${name} ${check}
                   -P ${stringa_tests_common_dir}/expect_failure.cmake)
  set_tests_properties(${name}.Rejects${fault} PROPERTIES LABELS "${arg_LABELS};known-bad"
                       FAIL_REGULAR_EXPRESSION "${stringa_script_fail_expression}" ${arg_PROPERTIES})
endfunction()

# stringa_script_check(<test name> SCRIPT <script> [LABELS <label>...]
#                      [FIXTURES <fixture>...] [PROPERTIES <property> <value>...]
#                      [VALUES <-Dvalue>...] [COMMAND <command>...])
# A check as stringa_check registers it (FIXTURES: the fixtures it
# requires), remembered for its known-bad inputs, each registered by
# stringa_script_rejects(<test name> <fault> EXPECT <regex> [VALUES <-Dvalue>...]
#                        [FIXTURES <fixture>...])
# which runs the same script with the check's values, then these (a value
# given again wins), its properties, and its fixtures and these.
function(stringa_script_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT" "LABELS;FIXTURES;PROPERTIES;VALUES;COMMAND")
  foreach(field SCRIPT LABELS FIXTURES PROPERTIES VALUES COMMAND)
    set_property(GLOBAL PROPERTY stringa_script_check_${name}_${field} "${arg_${field}}")
  endforeach()
  set(fixtures "")
  if(arg_FIXTURES)
    # One value, its ';' escaped, as set_tests_properties takes a list.
    string(REPLACE ";" "\\;" joined "${arg_FIXTURES}")
    set(fixtures FIXTURES_REQUIRED "${joined}")
  endif()
  stringa_check(${name} SCRIPT ${arg_SCRIPT} LABELS ${arg_LABELS} PROPERTIES ${fixtures} ${arg_PROPERTIES}
                ARGS ${arg_VALUES} COMMAND ${arg_COMMAND})
endfunction()
function(stringa_script_rejects name fault)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "EXPECT" "VALUES;FIXTURES")
  if(NOT DEFINED arg_EXPECT)
    message(FATAL_ERROR "stringa_script_rejects(${name} ${fault}) gives no EXPECT")
  endif()
  foreach(field SCRIPT LABELS FIXTURES PROPERTIES VALUES COMMAND)
    get_property(${field} GLOBAL PROPERTY stringa_script_check_${name}_${field})
  endforeach()
  if(NOT SCRIPT)
    message(FATAL_ERROR "stringa_script_rejects(${name} ${fault}): no stringa_script_check(${name}) before it")
  endif()
  list(APPEND FIXTURES ${arg_FIXTURES})
  set(fixtures "")
  if(FIXTURES)
    string(REPLACE ";" "\\;" joined "${FIXTURES}")
    set(fixtures FIXTURES_REQUIRED "${joined}")
  endif()
  stringa_check_rejects(${name} ${fault} EXPECT "${arg_EXPECT}" SCRIPT ${SCRIPT} LABELS ${LABELS}
                        PROPERTIES ${fixtures} ${PROPERTIES} ARGS ${VALUES} ${arg_VALUES} COMMAND ${COMMAND})
endfunction()

# Debian's own python3, which reads the modules of Debian's python3-*
# packages (pefile, pyelftools, capstone, jsonschema, license-expression);
# another python3 on PATH may not. -B: a check writes nothing in the
# sources.
find_program(STRINGA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(stringa_python ${CMAKE_COMMAND} -E env PYTHONPATH=${stringa_tests_common_dir} ${STRINGA_PYTHON} -B)

# stringa_checker(<test name> <module.py> [LABELS <label>...] [FIXTURES <fixture>...]
#                 [KNOWN_BAD_FIXTURES <fixture>...] [WHEN <condition>...]
#                 [PROPERTIES <property> <value>...] [ARGS <argument>...])
# A check written as tests/common/checker.py says: the test <test name>
# runs the module with ARGS on the real artifact, and one test
# <test name>.Rejects<case> each of the known-bad cases that the module
# lists (given the conditions WHEN names) runs that case. FIXTURES are
# required by all of them, KNOWN_BAD_FIXTURES by the cases alone. A module
# that lists no case stops configuring.
function(stringa_checker name module)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LABELS;FIXTURES;KNOWN_BAD_FIXTURES;WHEN;PROPERTIES;ARGS")
  list(TRANSFORM arg_WHEN PREPEND --when= OUTPUT_VARIABLE when)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${module} ${stringa_tests_common_dir}/checker.py)
  execute_process(COMMAND ${stringa_python} ${module} --list-cases ${when}
                  OUTPUT_VARIABLE cases ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${module} does not list its cases:\n${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]+" cases "${cases}")
  set_property(GLOBAL APPEND PROPERTY stringa_checks ${name})
  if(cases)
    set_property(GLOBAL APPEND PROPERTY stringa_proven_checks ${name})
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/work)
  add_test(NAME ${name} COMMAND ${stringa_python} ${module} ${when} --work-dir=${work}/${name} ${arg_ARGS})
  set(fixtures "")
  if(arg_FIXTURES)
    string(REPLACE ";" "\\;" joined "${arg_FIXTURES}")
    set(fixtures FIXTURES_REQUIRED "${joined}")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}" ${fixtures} ${arg_PROPERTIES})
  set(fixtures "")
  if(arg_FIXTURES OR arg_KNOWN_BAD_FIXTURES)
    string(REPLACE ";" "\\;" joined "${arg_FIXTURES};${arg_KNOWN_BAD_FIXTURES}")
    set(fixtures FIXTURES_REQUIRED "${joined}")
  endif()
  foreach(case IN LISTS cases)
    add_test(NAME ${name}.Rejects${case}
             COMMAND ${stringa_python} ${module} ${when} --case=${case} --work-dir=${work}/${name}.Rejects${case}
                     ${arg_ARGS})
    set_tests_properties(${name}.Rejects${case} PROPERTIES LABELS "${arg_LABELS};known-bad" ${fixtures}
                         ${arg_PROPERTIES})
  endforeach()
endfunction()

# Refuses, when the tests are configured, every check registered with
# stringa_check that no stringa_check_rejects proves: a check without its
# known-bad input could be weakened to pass anything, and nothing would say.
function(stringa_require_proofs)
  get_property(checks GLOBAL PROPERTY stringa_checks)
  get_property(proven GLOBAL PROPERTY stringa_proven_checks)
  foreach(check IN LISTS checks)
    if(NOT check IN_LIST proven)
      message(FATAL_ERROR "The check ${check} has no known-bad input: add a stringa_check_rejects for it "
                          "beside it, one for each condition it tests")
    endif()
  endforeach()
endfunction()

# stringa_tests_in_utf8(): every test of the calling folder runs in a UTF-8
# locale, whatever the builder's is. CMake's archive code (cpack, and the
# tar and zip that the checks unpack) cannot name a file whose path holds a
# letter outside ASCII in the C locale, and a distributor may build in such
# a folder with no locale set. C.UTF-8 is in every Debian's libc-bin, and
# speaks as C does. Each folder's CMakeLists.txt calls it last. (The
# doctest cases, which ctest lists from the test programs themselves, read
# no archive and keep the builder's locale.)
function(stringa_tests_in_utf8)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION LC_ALL=set:C.UTF-8)
  endif()
endfunction()
