# Makes in WORK_DIR the known-bad inputs of the bill of materials checks,
# from the packages and bills in PACKAGE_DIR and the link map MAP:
#   <fault>/             the packages, each bill with that one fault:
#     invalid_type/      stringa of a type that the schema does not know;
#     wrong_version/     its last component at version 0;
#     wrong_hash/        the program's SHA-256 with its last digit changed;
#     wrong_tool/        its first tool at version 0;
#   planted_library.map  MAP with a member of libplanted.a linked in;
#   another_schema_package.tgz  an npm package whose schema accepts any bill.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DMAP=stringa.map -P make_known_bad_bills.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PACKAGE_DIR WORK_DIR MAP)
file(REMOVE_RECURSE "${WORK_DIR}")

file(GLOB bills "${PACKAGE_DIR}/*.cdx.json")
if(NOT bills)
  message(FATAL_ERROR "${PACKAGE_DIR} holds no bill of materials")
endif()
foreach(fault invalid_type wrong_version wrong_hash wrong_tool)
  foreach(bill IN LISTS bills)
    string(REGEX REPLACE "\\.cdx\\.json$" "" package "${bill}")
    file(COPY "${package}" DESTINATION "${WORK_DIR}/${fault}")
    file(READ "${bill}" json)
    if(fault STREQUAL "invalid_type")
      string(JSON json SET "${json}" metadata component type "\"program\"")
    elseif(fault STREQUAL "wrong_version")
      string(JSON last LENGTH "${json}" components)
      math(EXPR last "${last} - 1")
      string(JSON json SET "${json}" components ${last} version "\"0\"")
    elseif(fault STREQUAL "wrong_hash")
      string(JSON hash GET "${json}" components 0 hashes 0 content)
      string(REGEX REPLACE "0$" "1" changed "${hash}")
      if(changed STREQUAL hash)
        string(REGEX REPLACE ".$" "0" changed "${hash}")
      endif()
      string(JSON json SET "${json}" components 0 hashes 0 content "\"${changed}\"")
    else()
      string(JSON json SET "${json}" metadata tools components 0 version "\"0\"")
    endif()
    get_filename_component(name "${bill}" NAME)
    file(WRITE "${WORK_DIR}/${fault}/${name}" "${json}\n")
  endforeach()
endforeach()

file(READ "${MAP}" map)
file(WRITE "${WORK_DIR}/planted_library.map"
     "${map}\n/usr/lib/libplanted.a(planted.o)\n                              stringa.o (planted)\n")

set(schema_folder "${WORK_DIR}/another_schema_package/package/res/schema")
file(WRITE "${schema_folder}/bom-1.6.SNAPSHOT.schema.json" "{}\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf ../another_schema_package.tgz package
                WORKING_DIRECTORY "${WORK_DIR}/another_schema_package" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${WORK_DIR}/another_schema_package")
