# Checks that the bill of materials beside each package in PACKAGE_DIR tells
# the truth about it, by bill_true.py (run by PYTHON), which shares no code
# with what writes the bills; see it for what each bill must say.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DPYTHON=python3 -DCHECKER=bill_true.py -DMAP=stringa.map
#         -DCOMPONENTS=table -DVERSION=1.2.3 [-DCOMMIT=<hash>] -DLICENCE=MIT -DTOOLS=file -DNODE=node
#         -DPURL_PARSER=dir -P bill_true.cmake
# TOOLS is a file of the tools that built the package, "<role>=<path>" a
# line; PURL_PARSER the folder of packageurl-js.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PACKAGE_DIR PYTHON CHECKER MAP COMPONENTS VERSION LICENCE TOOLS NODE PURL_PARSER)
if(NOT EXISTS "${PURL_PARSER}")
  message("Skipped: no packageurl-js in ${PURL_PARSER}, which package.FetchPackageUrlJs could not fetch")
  return()
endif()

# A known-bad folder of make_bill_mutations.py whose fault these bills have
# no place for (an ancestor dropped where no component has one).
if(EXISTS "${PACKAGE_DIR}/SKIPPED")
  message("Skipped: the fault of ${PACKAGE_DIR} does not apply to these bills")
  return()
endif()

file(STRINGS "${TOOLS}" tools)
set(tool_options)
foreach(tool IN LISTS tools)
  list(APPEND tool_options "--tool=${tool}")
endforeach()
set(commit_option)
if(COMMIT)
  set(commit_option "--commit=${COMMIT}")
endif()
execute_process(COMMAND "${PYTHON}" "${CHECKER}" "--package-dir=${PACKAGE_DIR}" "--map=${MAP}"
                        "--components=${COMPONENTS}" "--version=${VERSION}" ${commit_option} "--licence=${LICENCE}"
                        ${tool_options} "--node=${NODE}" "--purl-parser=${PURL_PARSER}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  # Each line indented, so that CMake shows it as it stands, unwrapped.
  string(STRIP "${output}" output)
  string(REPLACE "\n" "\n    " output "${output}")
  failure("the bills do not tell the truth (${status}):\n    ${output}")
endif()
report_failures("${PACKAGE_DIR}, whose bills cmake/write_bill.py writes")
