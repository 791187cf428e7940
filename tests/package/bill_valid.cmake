# Checks that each package in PACKAGE_DIR has its bill of materials beside
# it, <package>.cdx.json, and that each bill is valid by the official
# CycloneDX schema in SCHEMA_DIR, as VALIDATOR (run by PYTHON) reads it.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DPYTHON=python3 -DVALIDATOR=validate_bill.py -DSCHEMA_DIR=dir
#         -P bill_valid.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
require_values(PACKAGE_DIR PYTHON VALIDATOR SCHEMA_DIR)
if(NOT EXISTS "${SCHEMA_DIR}")
  message("Skipped: no CycloneDX schema in ${SCHEMA_DIR}, which package.FetchCycloneDxSchema could not fetch")
  return()
endif()

the_packages(packages)
set(bills)
foreach(package IN LISTS packages)
  if(EXISTS "${package}.cdx.json")
    list(APPEND bills "${package}.cdx.json")
  else()
    get_filename_component(name "${package}" NAME)
    failure("${name} has no bill of materials beside it, ${name}.cdx.json")
  endif()
endforeach()
if(bills)
  execute_process(COMMAND "${PYTHON}" "${VALIDATOR}" "${SCHEMA_DIR}" ${bills}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    failure("the CycloneDX schema rejects a bill (${status}):\n${output}")
  endif()
endif()
report_failures("${PACKAGE_DIR}")
