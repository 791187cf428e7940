# stringa_write_bill(<bill> <program> <program name>): writes <bill>, the
# bill of materials of the package whose program, stripped as it ships, is
# <program>, at <program name> inside the package, by write_bill.py (see it
# for what the bill says), from the CPACK_STRINGA_* values that
# cmake/Packaging.cmake sets.
function(stringa_write_bill bill program program_name)
  set(tools "")
  foreach(tool IN LISTS CPACK_STRINGA_BILL_TOOLS)
    list(APPEND tools "--tool=${tool}")
  endforeach()
  execute_process(COMMAND "${CPACK_STRINGA_PYTHON}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/write_bill.py"
                          "--bill=${bill}" "--program=${program}" "--program-name=${program_name}"
                          "--map=${CPACK_STRINGA_BILL_MAP}" "--components=${CPACK_STRINGA_BILL_COMPONENTS}"
                          "--version=${CPACK_PACKAGE_VERSION}" "--licence=${CPACK_STRINGA_LICENCE}"
                          "--commit=${CPACK_STRINGA_COMMIT}" "--epoch=${CPACK_STRINGA_SOURCE_DATE_EPOCH}" ${tools}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${errors}")
  endif()
endfunction()
