# Checks that PROGRAM has no symbol table and no debugging sections.
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -P stripped.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)

pe_headers(headers)
execute_process(COMMAND "${OBJDUMP}" -h "${PROGRAM}" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "\\.debug_")
  failure("has debugging sections")
endif()
if(NOT headers MATCHES "symbols stripped")
  failure("has a symbol table")
endif()
report_failures("${PROGRAM}")
