# Checks that FILE (a document, or a text made from one) states each of PHRASES ('|' between them) word for word,
# as a reader sees it (a line break a space, Markdown's emphasis dropped).
# A failure names SOURCE, the file to mend, where FILE is made from it.
#   cmake -DFILE=README.md -DPHRASES="a|b" [-DSOURCE=template] -P states.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(FILE PHRASES)

file(READ "${FILE}" words)
string(REPLACE "*" "" words "${words}")
string(REGEX REPLACE "[ \t\r\n]+" " " words "${words}")
string(REPLACE "|" ";" phrases "${PHRASES}")
foreach(phrase IN LISTS phrases)
  string(FIND "${words}" "${phrase}" at)
  if(at EQUAL -1)
    failure("does not state '${phrase}'")
  endif()
endforeach()
if(NOT SOURCE)
  set(SOURCE "${FILE}")
endif()
report_failures("${SOURCE}")
