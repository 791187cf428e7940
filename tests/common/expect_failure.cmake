# Runs a check on its known-bad input, and passes only when the check fails
# with the expected message: a check that passes what it must reject has
# been weakened.
#
#   cmake -DEXPECTED=regex -DCHECK_NAME=name -DCOMMAND_FILE=file -P expect_failure.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)
require_values(EXPECTED CHECK_NAME)
given_command(command)

execute_process(COMMAND ${command} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
message("${output}")
if(status STREQUAL "0")
  failure("passed its known-bad input: it no longer rejects what it must")
elseif(NOT output MATCHES "${EXPECTED}")
  failure("failed with status '${status}', but without the message it must give: '${EXPECTED}'")
endif()
report_failures("${CHECK_NAME}")
