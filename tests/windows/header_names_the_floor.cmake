# Checks that the header's OS version and subsystem version are both the
# oldest Windows the program claims, WINDOWS_FLOOR: Windows' loader reads
# the subsystem version to refuse a program made for a later Windows.
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DWINDOWS_FLOOR=5.1 -P header_names_the_floor.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)
require_values(WINDOWS_FLOOR)

pe_headers(headers)
foreach(field OSystem Subsystem)
  set(found "")
  if(headers MATCHES "Major${field}Version[ \t]+([0-9]+)")
    set(found "${CMAKE_MATCH_1}")
  endif()
  if(headers MATCHES "Minor${field}Version[ \t]+([0-9]+)")
    string(APPEND found ".${CMAKE_MATCH_1}")
  endif()
  if(NOT found STREQUAL WINDOWS_FLOOR)
    failure("the header's ${field} version is '${found}', not the Windows floor ${WINDOWS_FLOOR}")
  endif()
endforeach()
report_failures("${PROGRAM}")
