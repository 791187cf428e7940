# Checks that the copyright file COPYRIGHT tells where the sources are of
# exactly the Debian sources that the .deb's bill of materials in
# PACKAGE_DIR names for the components linked in (which the bill's own
# check holds to the link map), each as "apt-get source" takes it:
# <source>=<version>.
#   cmake -DCOPYRIGHT=copyright -DPACKAGE_DIR=dir -DWORK_DIR=dir -P copyright_names_linked_sources.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
require_values(COPYRIGHT PACKAGE_DIR)

the_package("*.deb.cdx.json" bill)
file(READ "${bill}" bill)
set(expected)
string(JSON count LENGTH "${bill}" components)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON type GET "${bill}" components ${index} type)
  if(type STREQUAL "library")
    string(JSON purl GET "${bill}" components ${index} purl)
    if(purl MATCHES "^pkg:deb/[^/]+/([^@]+)@([^?]+)")
      string(REPLACE "%2B" "+" source "${CMAKE_MATCH_1}")
      string(REPLACE "%2B" "+" version "${CMAKE_MATCH_2}")
      list(APPEND expected "${source}=${version}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT expected)

file(READ "${COPYRIGHT}" text)
string(REGEX MATCHALL "[a-z0-9][a-z0-9.+-]+=[0-9][A-Za-z0-9.+~:-]*[A-Za-z0-9+~]" found "${text}")
list(REMOVE_DUPLICATES found)
list(SORT found)
if(NOT found STREQUAL expected)
  list(JOIN found "\n    " found_shown)
  list(JOIN expected "\n    " expected_shown)
  failure("it names the sources:\n    ${found_shown}\n  but the bill's components come from:\n    ${expected_shown}")
endif()
report_failures("${COPYRIGHT} (from packaging/debian/copyright.in)")
