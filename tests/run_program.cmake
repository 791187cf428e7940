# Runs the program and checks what a user of it sees: the exact bytes of
# standard output, an empty standard error and exit status 0.
#
#   cmake -DEOL=LF|CRLF [-DSTDOUT=file|closed|full] -DWORK_DIR=dir
#         -P run_program.cmake -- [emulator...] program [arguments...]
#
# STDOUT=closed runs the program with its standard output closed and
# STDOUT=full with it on a device that refuses every write; either way the
# program must not complain and must still exit with 0.

cmake_minimum_required(VERSION 3.25)

set(command)
set(after_separator FALSE)
math(EXPR last_argument "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last_argument})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "no program given after --")
endif()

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

set(failures)
if(NOT status STREQUAL "0")
  list(APPEND failures "exit status is '${status}', expected 0")
endif()

file(READ "${stderr_file}" stderr_text)
if(NOT stderr_text STREQUAL "")
  list(APPEND failures "standard error is not empty:\n${stderr_text}")
endif()

if(STDOUT STREQUAL "file")
  # Compared as hex: reading as text would hide a wrong line ending.
  set(expected "La tua stringa e lunga 21 caratteri${eol}Il carattere 'a' appare 5 volte.${eol}")
  file(WRITE "${WORK_DIR}/expected" "${expected}")
  file(READ "${WORK_DIR}/expected" expected_hex HEX)
  file(READ "${stdout_file}" actual_hex HEX)
  if(NOT actual_hex STREQUAL expected_hex)
    file(READ "${stdout_file}" actual_text)
    list(APPEND failures
         "standard output differs\n  expected (hex): ${expected_hex}\n  actual (hex):   ${actual_hex}\n"
         "  actual: ${actual_text}")
  endif()
endif()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${command}:\n${report}")
endif()
