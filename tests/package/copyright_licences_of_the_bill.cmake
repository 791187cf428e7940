# Checks that the License field of the copyright file's header names
# exactly MIT (stringa's own) and the licences that the .deb's bill of
# materials in PACKAGE_DIR gives the components linked in (which the bill's
# own check holds to the link map), each as DEP-5 names it: a licence of
# code the program does not hold (soft-fp on armhf) is as wrong as one left
# out. The names are mapped from SPDX by this table of the check's own.
#   cmake -DCOPYRIGHT=copyright -DPACKAGE_DIR=dir -DWORK_DIR=dir -P copyright_licences_of_the_bill.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
require_values(COPYRIGHT PACKAGE_DIR)

set(dep5_of_LGPL-2.1-or-later "LGPL-2.1+")
set(dep5_of_GPL-3.0-or-later_WITH_GCC-exception-3.1 "GPL-3+ with GCC-3.1 exception")
set(dep5_of_GPL-2.0-or-later_WITH_GCC-exception-2.0 "GPL-2+ with GCC-2.0 exception")
set(dep5_of_LicenseRef-LGPL-2.1-or-later-WITH-soft-fp-linking-exception "LGPL-2.1+ with soft-fp exception")

the_package("*.deb.cdx.json" bill)
file(READ "${bill}" bill)
set(expected MIT)
string(JSON count LENGTH "${bill}" components)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON type GET "${bill}" components ${index} type)
  if(type STREQUAL "library")
    string(JSON name GET "${bill}" components ${index} name)
    string(JSON licence GET "${bill}" components ${index} licenses 0 expression)
    string(REPLACE " " "_" key "${licence}")
    if(NOT DEFINED dep5_of_${key})
      failure("the bill gives ${name} the licence '${licence}', which this check cannot name as DEP-5 does: "
              "add it to its table")
      continue()
    endif()
    list(APPEND expected "${dep5_of_${key}}")
  endif()
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT expected)

file(STRINGS "${COPYRIGHT}" header REGEX "^License: " LIMIT_COUNT 1)
string(REGEX REPLACE "^License: *" "" header "${header}")
string(REPLACE " and " ";" named "${header}")
list(SORT named)
if(NOT named STREQUAL expected)
  list(JOIN named "\n    " named_shown)
  list(JOIN expected "\n    " expected_shown)
  failure("its header's License names:\n    ${named_shown}\n  but stringa and the bill's components are under:\n"
          "    ${expected_shown}")
endif()
report_failures("${COPYRIGHT} (from packaging/debian/DebianPackage.cmake and copyright_of_the_link.cmake)")
