# Checks that PROGRAM is at most MAX_BYTES long.
#   cmake -DPROGRAM=stringa.exe -DMAX_BYTES=n -P size.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PROGRAM MAX_BYTES)
if(NOT MAX_BYTES MATCHES "^[0-9]+$")
  message(FATAL_ERROR "MAX_BYTES must be a number of bytes, not '${MAX_BYTES}'")
endif()

file(SIZE "${PROGRAM}" bytes)
if(bytes GREATER MAX_BYTES)
  failure("is ${bytes} bytes, more than ${MAX_BYTES}")
endif()
report_failures("${PROGRAM}")
