# Checks that PROGRAM has no delay-load import directory, whose imports the
# reviewed lists would not see.
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -P no_delay_imports.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)

pe_headers(headers)
if(NOT headers MATCHES "\nEntry d ([0-9a-f]+) ([0-9a-f]+) Delay Import Directory")
  message(FATAL_ERROR "objdump shows no Delay Import Directory entry")
endif()
set(address "${CMAKE_MATCH_1}")
set(size "${CMAKE_MATCH_2}")
if(NOT address MATCHES "^0+$" OR NOT size MATCHES "^0+$")
  failure("has a Delay Import Directory (at ${address}, 0x${size} bytes)")
endif()
report_failures("${PROGRAM}")
