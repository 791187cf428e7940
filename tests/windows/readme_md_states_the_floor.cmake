# Checks that README (README.md, or the zip's README.txt) states the oldest
# Windows the program runs on in the words of the Windows floor's claim,
# WINDOWS_FLOOR_CLAIM. A failure names SOURCE, the file to mend, where
# README is made from it.
#   cmake -DREADME=README.md -DWINDOWS_FLOOR_CLAIM=... [-DSOURCE=template] -P readme_md_states_the_floor.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(README WINDOWS_FLOOR_CLAIM)

file(READ "${README}" words)
# As a reader sees it: emphasis marks dropped, a line break a space.
string(REPLACE "*" "" words "${words}")
string(REGEX REPLACE "[ \t\r\n]+" " " words "${words}")
string(FIND "${words}" "${WINDOWS_FLOOR_CLAIM}" at)
if(at EQUAL -1)
  failure("does not state the Windows floor as the build defines it: '${WINDOWS_FLOOR_CLAIM}'")
endif()
if(NOT SOURCE)
  set(SOURCE "${README}")
endif()
report_failures("${SOURCE}")
