# Checks that the header's DllCharacteristics hold FLAG: TERMINAL_SERVICE_AWARE,
# as Microsoft's tools set for console programs, DYNAMIC_BASE (ASLR) or
# NX_COMPAT (DEP).
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DFLAG=NX_COMPAT -P dll_characteristic.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)
require_values(FLAG)
if(NOT FLAG MATCHES "^[A-Z_]+$")
  message(FATAL_ERROR "FLAG must name a DllCharacteristics flag, not '${FLAG}'")
endif()

pe_headers(headers)
if(NOT headers MATCHES "\nDllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${FLAG}\n")
  failure("its DllCharacteristics lack ${FLAG}")
endif()
report_failures("${PROGRAM}")
