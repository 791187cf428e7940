# The checks of what cpack makes from this build, each a test named after
# what it checks, behind the fixture that packs it: as its users get it.

set(package_dir ${PROJECT_BINARY_DIR}/package)
function(stringa_package_check name check)
  add_test(NAME package.${name}
           COMMAND ${CMAKE_COMMAND} -DCHECK=${check} -DPACKAGE_DIR=${package_dir} -DPROGRAM=$<TARGET_FILE:stringa>
                   -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package.${name}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/check_package.cmake)
  set_tests_properties(package.${name} PROPERTIES LABELS package ${ARGN})
endfunction()

if(WIN32)
  # Packed under fakeroot, as the README says, so that the zip's entries
  # name no user, whoever packs it.
  find_program(STRINGA_FAKEROOT fakeroot REQUIRED)
  add_test(NAME package.Pack
           COMMAND sh -c "rm -rf \"$0\" && exec \"$1\" \"$2\" --config \"$3\" -B \"$0\" >/dev/null" ${package_dir}
                   ${STRINGA_FAKEROOT} ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
  set_tests_properties(package.Pack PROPERTIES FIXTURES_SETUP package LABELS package)
  stringa_package_check(ZipHoldsTheProgramAndItsTexts zip_contents FIXTURES_REQUIRED package)
  stringa_package_check(ZipHoldsTheTestedExe zip_exe FIXTURES_REQUIRED package)
  stringa_package_check(ZipTextsEndLinesWithCrLf zip_crlf FIXTURES_REQUIRED package)
  stringa_package_check(ZipChecksumMatches zip_checksum FIXTURES_REQUIRED package)
else()
  stringa_package_check(InstallPutsEachFileInPlace install)
endif()
