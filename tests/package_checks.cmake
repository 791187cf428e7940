# The checks of what cpack makes from this build, each a test named after
# what it checks, behind the fixture that packs it, as the README says to:
# under fakeroot, so that no entry names the packing user.

find_program(STRINGA_FAKEROOT fakeroot REQUIRED)
set(package_dir ${PROJECT_BINARY_DIR}/package)
add_test(NAME package.Pack
         COMMAND sh -c "rm -rf \"$0\" && exec \"$1\" \"$2\" --config \"$3\" -B \"$0\" >/dev/null" ${package_dir}
                 ${STRINGA_FAKEROOT} ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(package.Pack PROPERTIES FIXTURES_SETUP package LABELS package)

function(stringa_package_check name check)
  add_test(NAME package.${name}
           COMMAND ${CMAKE_COMMAND} -DCHECK=${check} -DPACKAGE_DIR=${package_dir} -DPROGRAM=$<TARGET_FILE:stringa>
                   -DEXPECTED=${expected_output} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package.${name} ${ARGN}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/check_package.cmake -- ${emulator})
  set_tests_properties(package.${name} PROPERTIES LABELS package FIXTURES_REQUIRED package)
endfunction()

stringa_package_check(EachPackageHasItsChecksum checksums)
if(WIN32)
  stringa_package_check(ZipHoldsTheProgramAndItsTexts zip_contents)
  stringa_package_check(ZipHoldsTheTestedExe zip_exe)
  stringa_package_check(ZipTextsEndLinesWithCrLf zip_crlf)
else()
  find_program(STRINGA_LINTIAN lintian REQUIRED)
  find_program(STRINGA_DPKG_DEB dpkg-deb REQUIRED)
  find_program(STRINGA_MAN man REQUIRED)
  stringa_package_check(DebHoldsItsFiles deb_contents -DDPKG_DEB=${STRINGA_DPKG_DEB})
  stringa_package_check(DebProgramRuns deb_runs -DDPKG_DEB=${STRINGA_DPKG_DEB})
  stringa_package_check(DebIsAcceptedByLintian lintian -DLINTIAN=${STRINGA_LINTIAN})
  stringa_package_check(TarballHoldsItsFiles tarball_contents)
  stringa_package_check(InstallPutsEachFileInPlace install -DBUILD_DIR=${PROJECT_BINARY_DIR})
  add_test(NAME package.ManPageRendersWithoutWarnings
           COMMAND sh -c "! \"$0\" --warnings -l \"$1\" 2>&1 >/dev/null | grep ." ${STRINGA_MAN}
                   ${PROJECT_BINARY_DIR}/debian/stringa.1)
  set_tests_properties(package.ManPageRendersWithoutWarnings PROPERTIES LABELS package)
endif()
