# Checks that PROGRAM imports from exactly the DLLs of the reviewed list
# REVIEWED, whose own imports their lists review.
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DREVIEWED=imported_dlls.txt
#         -DWINDOWS_FLOOR=5.1 -P imported_dlls.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)
require_values(REVIEWED WINDOWS_FLOOR)

read_reviewed_list("${REVIEWED}" ${WINDOWS_FLOOR} reviewed)
pe_headers(headers)
string(REGEX MATCHALL "DLL Name: [^\n]+" found "${headers}")
list(TRANSFORM found REPLACE "^DLL Name: " "")
list(TRANSFORM found TOLOWER)
list(REMOVE_DUPLICATES found)
compare_with_reviewed("${found}" "${reviewed}" "${REVIEWED}" "from " "")
report_failures("${PROGRAM}")
