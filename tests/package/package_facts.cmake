# Checks the facts that the Linux packages in PACKAGE_DIR state of
# themselves, by package_facts.py (run by PYTHON), which shares no code with
# what made them; see it for each fact.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DPYTHON=python3 -DCHECKER=package_facts.py -DMAP=stringa.map
#         -DSTATIC=ON|OFF -P package_facts.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PACKAGE_DIR PYTHON CHECKER MAP STATIC)

set(static_option)
if(STATIC)
  set(static_option --static)
endif()
execute_process(COMMAND "${PYTHON}" "${CHECKER}" "--package-dir=${PACKAGE_DIR}" "--map=${MAP}" ${static_option}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  string(STRIP "${output}" output)
  string(REPLACE "\n" "\n    " output "${output}")
  failure("the packages do not state the truth of themselves (${status}):\n    ${output}")
endif()
report_failures("${PACKAGE_DIR}, which cmake/repack_packages.cmake makes (with the values of packaging/debian/DebianPackage.cmake)")
