# Checks that README.txt keeps within 80 columns, as a console window shows
# it. A failure names SOURCE, the template it is made from.
#   cmake -DREADME=README.txt -DSOURCE=README.txt.in -P readme_width.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(README SOURCE)

file(STRINGS "${README}" lines)
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(REGEX REPLACE "\r$" "" line "${line}")
  string(LENGTH "${line}" width)
  if(width GREATER 80)
    failure("line ${number} is ${width} columns wide: ${line}")
  endif()
endforeach()
report_failures("${SOURCE} (as made into ${README})")
