# Checks THIRD-PARTY-NOTICES.txt: a section for exactly the components that
# HEADINGS lists, the ones this toolchain links in, and a byte order mark
# only when it holds a byte outside ASCII.
#   cmake -DNOTICES=THIRD-PARTY-NOTICES.txt -DHEADINGS=file -P notices.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(NOTICES HEADINGS)

file(STRINGS "${NOTICES}" found REGEX "^==== ")
list(TRANSFORM found REPLACE "\r$" "")
file(STRINGS "${HEADINGS}" expected)
if(NOT found STREQUAL expected)
  list(JOIN found "\n    " found_shown)
  list(JOIN expected "\n    " expected_shown)
  failure("its sections are:\n    ${found_shown}\n  where ${HEADINGS} lists:\n    ${expected_shown}")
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
report_failures("${NOTICES}")
