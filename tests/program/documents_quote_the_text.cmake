# Checks that each document quotes the text that the program measures as
# src/main.cpp, its one home, holds it: in the words `built into it, "..."`.
#
#   cmake -DSOURCE_DIR=dir -DDOCUMENTS="file;..." -P documents_quote_the_text.cmake
#
# Each document is named relative to SOURCE_DIR, the file to mend.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(SOURCE_DIR DOCUMENTS)

file(READ "${SOURCE_DIR}/src/main.cpp" main)
if(NOT main MATCHES "std::string testo = \"([^\"\\\\]*)\";")
  message(FATAL_ERROR "src/main.cpp holds no 'const std::string testo = \"...\";' to read the text from")
endif()
set(text "${CMAKE_MATCH_1}")

foreach(document IN LISTS DOCUMENTS)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${document}")
  file(READ "${document}" words)
  # As a reader sees it: a man page's \(dq is a quote, and a line break a space.
  string(REPLACE "\\(dq" "\"" words "${words}")
  string(REGEX REPLACE "[ \t\r\n]+" " " words "${words}")
  string(REGEX MATCHALL "built into it, \"[^\"]*\"" quotes "${words}")
  if(NOT quotes)
    failure("${name} does not quote the text in the words: built into it, \"${text}\"")
  endif()
  foreach(quote IN LISTS quotes)
    string(REGEX REPLACE "^built into it, \"(.*)\"$" "\\1" quoted "${quote}")
    if(NOT quoted STREQUAL text)
      failure("${name} quotes the text as \"${quoted}\", but src/main.cpp holds \"${text}\"")
    endif()
  endforeach()
endforeach()
report_failures("The documents that quote the built-in text")
