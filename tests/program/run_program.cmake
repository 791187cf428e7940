# Runs the program and checks what a user of it sees: the exact bytes of
# standard output, an empty standard error and exit status 0.
#
#   cmake -DEOL=LF|CRLF -DEXPECTED=file -DSOURCE_DIR=dir [-DSTDOUT=file|closed|full]
#         -DWORK_DIR=dir -DCOMMAND_FILE=file -P run_program.cmake
#
# COMMAND_FILE holds the command: [emulator...] program [arguments...]
#
# EXPECTED holds the expected output with LF line ends; each becomes EOL. A
# failure names EXPECTED relative to SOURCE_DIR, the file to mend.
# STDOUT=closed runs the program with its standard output closed and
# STDOUT=full with it on a device that refuses every write; either way the
# program must not complain and must still exit with 0.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
given_command(command)

if(EOL STREQUAL "CRLF")
  set(eol "\r\n")
elseif(EOL STREQUAL "LF")
  set(eol "\n")
else()
  message(FATAL_ERROR "EOL must be LF or CRLF, not '${EOL}'")
endif()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(stdout_file "${WORK_DIR}/stdout")
set(stderr_file "${WORK_DIR}/stderr")
file(REMOVE "${stdout_file}" "${stderr_file}")

if(NOT STDOUT)
  set(STDOUT file)
endif()

if(STDOUT STREQUAL "file")
  execute_process(COMMAND ${command}
                  OUTPUT_FILE "${stdout_file}" ERROR_FILE "${stderr_file}"
                  RESULT_VARIABLE status)
elseif(STDOUT STREQUAL "closed")
  execute_process(COMMAND sh -c "exec \"$@\" >&-" sh ${command}
                  ERROR_FILE "${stderr_file}" RESULT_VARIABLE status)
elseif(STDOUT STREQUAL "full")
  execute_process(COMMAND ${command}
                  OUTPUT_FILE /dev/full ERROR_FILE "${stderr_file}"
                  RESULT_VARIABLE status)
else()
  message(FATAL_ERROR "STDOUT must be file, closed or full, not '${STDOUT}'")
endif()

if(NOT status STREQUAL "0")
  failure("exit status is '${status}', expected 0")
endif()

file(READ "${stderr_file}" stderr_text)
if(NOT stderr_text STREQUAL "")
  failure("standard error is not empty:\n${stderr_text}")
endif()

# The text with its line ends shown, one line of it per line.
function(visible text out)
  string(REPLACE "\r" "<CR>" text "${text}")
  string(REPLACE "\n" "<LF>\n    " text "${text}")
  set(${out} "    ${text}" PARENT_SCOPE)
endfunction()

if(STDOUT STREQUAL "file")
  file(READ "${EXPECTED}" expected)
  string(REPLACE "\n" "${eol}" expected "${expected}")
  file(WRITE "${WORK_DIR}/expected" "${expected}")
  # Compared as bytes: compared as text, a wrong line end could slip by.
  file(READ "${WORK_DIR}/expected" expected_hex HEX)
  file(READ "${stdout_file}" actual_hex HEX)
  if(NOT actual_hex STREQUAL expected_hex)
    file(READ "${stdout_file}" actual)
    visible("${expected}" expected_shown)
    visible("${actual}" actual_shown)
    file(RELATIVE_PATH expected_name "${SOURCE_DIR}" "${EXPECTED}")
    failure("standard output differs from ${expected_name} (with ${EOL} line ends)\n  expected:\n${expected_shown}\n  actual:\n${actual_shown}\n"
            "  expected (hex): ${expected_hex}\n  actual (hex):   ${actual_hex}")
  endif()
endif()

shown_command(command_shown "${command}")
report_failures("${command_shown}")
