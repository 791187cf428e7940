# How the checks become tests: each is a Python module on checker.py
# (which says how one is written), registered by stringa_checker(), with
# its known-bad cases beside it, each of which it must reject with its own
# message on every run.

set(stringa_tests_common_dir ${CMAKE_CURRENT_LIST_DIR})

# Debian's own python3, which reads the modules of Debian's python3-*
# packages (pefile, pyelftools, capstone, jsonschema, license-expression);
# another python3 on PATH may not. -B: a check writes nothing in the
# sources.
find_program(STRINGA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(stringa_python ${CMAKE_COMMAND} -E env PYTHONPATH=${stringa_tests_common_dir} ${STRINGA_PYTHON} -B)

# stringa_checker(<test name> <module.py> [EACH_ROW] [LABELS <label>...] [FIXTURES <fixture>...]
#                 [KNOWN_BAD_FIXTURES <fixture>...] [WHEN <condition>...]
#                 [PROPERTIES <property> <value>...] [ARGS <argument>...])
# A check written as tests/common/checker.py says: the test <test name>
# runs the module with ARGS on the real artifact, and one test
# <test name>.Rejects<case> each of the known-bad cases that the module
# lists (given the conditions WHEN names) runs that case. FIXTURES are
# required by all of them, KNOWN_BAD_FIXTURES by the cases alone. A module
# that lists no case stops configuring. With EACH_ROW, the module is a
# table of good cases: each row it lists (given WHEN) is a check of its
# own, <test name>-<row>, run with --row=<row> and the row's name added to
# WHEN, for the module to list that row's cases.
function(stringa_checker name module)
  cmake_parse_arguments(PARSE_ARGV 2 arg "EACH_ROW" "" "LABELS;FIXTURES;KNOWN_BAD_FIXTURES;WHEN;PROPERTIES;ARGS")
  list(TRANSFORM arg_WHEN PREPEND --when= OUTPUT_VARIABLE when)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${module} ${stringa_tests_common_dir}/checker.py)
  if(arg_EACH_ROW)
    execute_process(COMMAND ${stringa_python} ${module} --list-rows ${when}
                    OUTPUT_VARIABLE rows ERROR_VARIABLE errors RESULT_VARIABLE status)
    string(REGEX MATCHALL "[^\n]+" rows "${rows}")
    if(NOT status EQUAL 0 OR NOT rows)
      message(FATAL_ERROR "${module} lists no rows:\n${errors}")
    endif()
    foreach(row IN LISTS rows)
      stringa_checker(${name}-${row} ${module} LABELS ${arg_LABELS} FIXTURES ${arg_FIXTURES}
                      KNOWN_BAD_FIXTURES ${arg_KNOWN_BAD_FIXTURES} WHEN ${row} ${arg_WHEN}
                      PROPERTIES ${arg_PROPERTIES} ARGS --row=${row} ${arg_ARGS})
    endforeach()
    return()
  endif()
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
# stringa_checker whose module lists no case: a check without its
# known-bad input could be weakened to pass anything, and nothing would say.
function(stringa_require_proofs)
  get_property(checks GLOBAL PROPERTY stringa_checks)
  get_property(proven GLOBAL PROPERTY stringa_proven_checks)
  foreach(check IN LISTS checks)
    if(NOT check IN_LIST proven)
      message(FATAL_ERROR "The check ${check} has no known-bad input: add a case to its module's KNOWN_BAD, "
                          "one for each fact it compares")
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
