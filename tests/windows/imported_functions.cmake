# Checks that PROGRAM imports from DLL exactly the functions of the
# reviewed list REVIEWED, which was reviewed for a Windows no later than
# the floor: an import that is not on it could be missing from the oldest
# Windows claimed, and an entry no longer imported would let one in
# unreviewed.
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DDLL=kernel32.dll
#         -DREVIEWED=kernel32_imports.txt -DWINDOWS_FLOOR=5.1 -P imported_functions.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)
require_values(DLL REVIEWED WINDOWS_FLOOR)

read_reviewed_list("${REVIEWED}" ${WINDOWS_FLOOR} reviewed)
pe_imports(imports others)
set(imported)
foreach(import IN LISTS imports)
  if(import MATCHES "^([^/]+)/(.+)$" AND CMAKE_MATCH_1 STREQUAL DLL)
    list(APPEND imported "${CMAKE_MATCH_2}")
  endif()
endforeach()
compare_with_reviewed("${imported}" "${reviewed}" "${REVIEWED}" "" " from ${DLL}")
report_failures("${PROGRAM}")
