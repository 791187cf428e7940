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

# Splits a known-bad row "Fault|values that differ, separated by ','|message"
# into its fault, its values (a list) and its message.
function(stringa_known_bad_row row out_fault out_values out_message)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 fault)
  list(GET row 1 values)
  list(GET row 2 message)
  string(REPLACE "," ";" values "${values}")
  set(${out_fault} "${fault}" PARENT_SCOPE)
  set(${out_values} "${values}" PARENT_SCOPE)
  set(${out_message} "${message}" PARENT_SCOPE)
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
