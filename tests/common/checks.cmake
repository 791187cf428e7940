# How the check scripts become tests. A check is one script run by
#   cmake -D<value>... -P <script> [-- <command>...]
# and each check is proven on every run by a known-bad input of its own,
# which it must reject with its message.

set(stringa_tests_common_dir ${CMAKE_CURRENT_LIST_DIR})

# A script that warns (a deprecated command, say) fails by its name,
# whether or not its checks pass.
set(stringa_script_fail_expression "CMake [A-Za-z ]*Warning|warning:")

# stringa_check(<test name> SCRIPT <script> [LABELS <label>...]
#               [PROPERTIES <property> <value>...] [ARGS <-Dvalue>...] [COMMAND <command>...])
function(stringa_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT" "LABELS;PROPERTIES;ARGS;COMMAND")
  set(separator)
  if(arg_COMMAND)
    set(separator --)
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${arg_ARGS} -P ${arg_SCRIPT} ${separator} ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}"
                       FAIL_REGULAR_EXPRESSION "${stringa_script_fail_expression}" ${arg_PROPERTIES})
endfunction()

# stringa_check_rejects(<check's test name> <fault> EXPECT <regex> SCRIPT <script> ...)
# The test <check's test name>.Rejects<fault>: the same script, given the
# known-bad input in ARGS and COMMAND, must fail with a message matching
# EXPECT.
function(stringa_check_rejects name fault)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SCRIPT;EXPECT" "LABELS;PROPERTIES;ARGS;COMMAND")
  set(separator)
  if(arg_COMMAND)
    set(separator --)
  endif()
  add_test(NAME ${name}.Rejects${fault}
           COMMAND ${CMAKE_COMMAND} "-DEXPECTED=${arg_EXPECT}" -DCHECK_NAME=${name}
                   -P ${stringa_tests_common_dir}/expect_failure.cmake
                   -- ${CMAKE_COMMAND} ${arg_ARGS} -P ${arg_SCRIPT} ${separator} ${arg_COMMAND})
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
