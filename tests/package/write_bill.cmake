# Writes BILL, the bill of materials of PROGRAM, as the packing does, from
# the link map MAP and the table COMPONENTS; the rest of what the bill
# says is planted.
#   cmake -DBILL=file -DPROGRAM=file -DMAP=stringa.map -DCOMPONENTS=table -DPYTHON=python3 -P write_bill.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/WriteBill.cmake)
require_values(BILL PROGRAM MAP COMPONENTS PYTHON)
set(CPACK_STRINGA_PYTHON "${PYTHON}")

set(CPACK_PACKAGE_VERSION 0)
set(CPACK_STRINGA_LICENCE MIT)
set(CPACK_STRINGA_COMMIT planted)
set(CPACK_STRINGA_SOURCE_DATE_EPOCH 0)
set(CPACK_STRINGA_BILL_TOOLS "CMake=${CMAKE_COMMAND}")
set(CPACK_STRINGA_BILL_MAP "${MAP}")
set(CPACK_STRINGA_BILL_COMPONENTS "${COMPONENTS}")
stringa_write_bill("${BILL}" "${PROGRAM}" planted/stringa)
