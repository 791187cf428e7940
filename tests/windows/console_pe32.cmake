# Checks that PROGRAM is a console program (CUI) for 32-bit x86 (PE32).
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -P console_pe32.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)

pe_headers(headers)
if(NOT headers MATCHES "file format pei-i386")
  failure("is not an executable for 32-bit x86")
endif()
if(NOT headers MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
  failure("is not a PE32 executable")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0+3[ \t]+\\(Windows CUI\\)")
  failure("is not a console (CUI) program")
endif()
report_failures("${PROGRAM}")
