# Checks that a machine-readable (DEP-5) copyright file gives the text of
# every licence that it names, alone or in an expression with "and" and
# "or": in the License field of the paragraph that names it, or in a
# paragraph of its own; and that the License field of its header paragraph
# names, joined by "and", exactly the licences given in paragraphs of their
# own: those of everything the package holds.
#   cmake -DCOPYRIGHT=copyright -DSOURCE=name [-DHEADER_SOURCE=name] -P copyright_licences.cmake
#
# SOURCE is the file to mend, as a failure names it; HEADER_SOURCE the one
# that writes the header's License field, for a failure of that.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(COPYRIGHT SOURCE)

file(READ "${COPYRIGHT}" text)
string(REPLACE ";" "," text "${text}")
string(REGEX REPLACE "\n[ \t]*\n" ";" paragraphs "${text}")
set(named)
set(with_text)
set(stand_alone)
set(header "")
foreach(paragraph IN LISTS paragraphs)
  if(paragraph MATCHES "^Format:" AND paragraph MATCHES "(^|\n)License:[ \t]*([^\n]*)")
    string(STRIP "${CMAKE_MATCH_2}" header)
  elseif(paragraph MATCHES "^License:[ \t]*([^\n]*)\n[ \t]")
    string(STRIP "${CMAKE_MATCH_1}" alone)
    list(APPEND stand_alone "${alone}")
  endif()
  if(NOT paragraph MATCHES "(^|\n)License:[ \t]*([^\n]*)(\n[ \t][^\n]*)*")
    continue()
  endif()
  string(STRIP "${CMAKE_MATCH_2}" name)
  if(CMAKE_MATCH_3)
    list(APPEND with_text "${name}")
  endif()
  # An expression of licences names each of them.
  string(REGEX REPLACE " (and|or) " ";" names "${name}")
  list(APPEND named ${names})
endforeach()
if(NOT named)
  failure("names no licence")
endif()
list(REMOVE_DUPLICATES named)
foreach(name IN LISTS named)
  if(NOT name IN_LIST with_text)
    failure("names the licence '${name}' but gives no text of it")
  endif()
endforeach()
report_failures("${SOURCE}")

string(REPLACE " and " ";" header_licences "${header}")
list(SORT header_licences)
list(SORT stand_alone)
if(NOT header_licences STREQUAL stand_alone)
  list(JOIN stand_alone " and " expected)
  failure("its header's License is '${header}', but the licences it gives in paragraphs of their own are "
          "'${expected}'")
endif()
if(NOT HEADER_SOURCE)
  set(HEADER_SOURCE "${SOURCE}")
endif()
report_failures("${HEADER_SOURCE} (the header's License field)")
