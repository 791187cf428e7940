# Checks that every import of PROGRAM is by name: one by ordinal would
# escape the reviewed lists.
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -P imports_by_name.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)

pe_imports(imports others)
if(NOT imports)
  failure("no import by name found: has objdump's listing changed?")
endif()
foreach(other IN LISTS others)
  failure("imports other than by name: '${other}'")
endforeach()
report_failures("${PROGRAM}")
