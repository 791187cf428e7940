# Checks that THIRD-PARTY-NOTICES.txt has a section for exactly the
# components that the link map MAP shows were linked into the exe, as
# COMPONENTS (linked_components.txt) tells each file's component; a linked
# file that it does not name fails, so that nothing is linked in without
# its notice. Also: a byte order mark only when the notices hold a byte
# outside ASCII.
#   cmake -DMAP=stringa.map -DCOMPONENTS=linked_components.txt -DNOTICES=THIRD-PARTY-NOTICES.txt
#         -P notices.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(MAP COMPONENTS NOTICES)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/LinkedComponents.cmake)
stringa_linked_components("${MAP}" "${COMPONENTS}" linked)
foreach(path IN LISTS linked_unknown)
  failure("${path} is linked in, but ${COMPONENTS} names no component for it")
endforeach()
set(expected)
foreach(section IN LISTS linked_sections)
  if(section IN_LIST linked)
    list(APPEND expected "==== ${linked_heading_${section}}")
  endif()
endforeach()

file(STRINGS "${NOTICES}" found REGEX "^==== ")
list(TRANSFORM found REPLACE "\r$" "")
if(NOT found STREQUAL expected)
  list(JOIN found "\n    " found_shown)
  list(JOIN expected "\n    " expected_shown)
  failure("its sections are:\n    ${found_shown}\n  but the components linked are:\n    ${expected_shown}")
endif()

file(READ "${NOTICES}" head LIMIT 3 HEX)
file(READ "${NOTICES}" text)
string(ASCII 128 first_non_ascii)
string(ASCII 255 last_non_ascii)
if(head STREQUAL "efbbbf")
  string(SUBSTRING "${text}" 3 -1 text)
endif()
string(REGEX MATCH "[${first_non_ascii}-${last_non_ascii}]" non_ascii "${text}")
if(head STREQUAL "efbbbf" AND NOT non_ascii)
  failure("starts with a byte order mark, though it is plain ASCII")
elseif(NOT head STREQUAL "efbbbf" AND non_ascii)
  failure("holds bytes outside ASCII but no byte order mark")
endif()
report_failures("${NOTICES} (from packaging/windows/THIRD-PARTY-NOTICES.txt)")
