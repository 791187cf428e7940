# Runs a check on its known-bad input, and passes only when the check fails
# with the expected message: a check that passes what it must reject has
# been weakened.
#
#   cmake -DEXPECTED=regex -DCHECK_NAME=name -DCOMMAND_FILE=file [-DCRASH=ON] -P expect_failure.cmake
#
# With CRASH, the check must crash: its message alone says so, since a
# process that Wine's debugger has seen crash may end with status 0.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)
require_values(EXPECTED CHECK_NAME)
given_command(command)

execute_process(COMMAND ${command} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
message("${output}")
if(CRASH)
  if(NOT output MATCHES "${EXPECTED}")
    failure("did not crash on its known-bad input, as the message '${EXPECTED}' would say: status '${status}'")
  endif()
elseif(status STREQUAL "0")
  failure("passed its known-bad input: it no longer rejects what it must")
elseif(NOT output MATCHES "${EXPECTED}")
  failure("failed with status '${status}', but without the message it must give: '${EXPECTED}'")
endif()
report_failures("${CHECK_NAME}")
