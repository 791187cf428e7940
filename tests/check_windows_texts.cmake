# Checks the texts that ship beside stringa.exe:
#
#   CHECK=notices       THIRD-PARTY-NOTICES.txt has a section for exactly the
#                       components that HEADINGS lists, the ones this
#                       toolchain links in, and a byte order mark only when
#                       it holds a byte outside ASCII;
#   CHECK=readme_width  README.txt, as generated, keeps within 80 columns,
#                       as a console window shows it.
#
#   cmake -DCHECK=notices -DNOTICES=THIRD-PARTY-NOTICES.txt -DHEADINGS=file -P check_windows_texts.cmake
#   cmake -DCHECK=readme_width -DREADME=README.txt -DSOURCE=README.txt.in -P check_windows_texts.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)
set(failures)

if(CHECK STREQUAL "notices")
  file(STRINGS "${NOTICES}" found REGEX "^==== ")
  list(TRANSFORM found REPLACE "\r$" "")
  file(STRINGS "${HEADINGS}" expected)
  if(NOT found STREQUAL expected)
    list(JOIN found "\n    " found_shown)
    list(JOIN expected "\n    " expected_shown)
    list(APPEND failures "its sections are:\n    ${found_shown}\n  where ${HEADINGS} lists:\n    ${expected_shown}")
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
    list(APPEND failures "starts with a byte order mark, though it is plain ASCII")
  elseif(NOT head STREQUAL "efbbbf" AND non_ascii)
    list(APPEND failures "holds bytes outside ASCII but no byte order mark")
  endif()
  report_failures("${NOTICES}")
elseif(CHECK STREQUAL "readme_width")
  file(STRINGS "${README}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "\r$" "" line "${line}")
    string(LENGTH "${line}" width)
    if(width GREATER 80)
      list(APPEND failures "line ${number} is ${width} columns wide: ${line}")
    endif()
  endforeach()
  report_failures("${README} (made from ${SOURCE})")
else()
  message(FATAL_ERROR "CHECK must be notices or readme_width, not '${CHECK}'")
endif()
