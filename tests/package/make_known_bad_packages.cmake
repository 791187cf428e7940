# Makes the known-bad packages of the package checks in WORK_DIR, each in a
# folder of its own, from PROGRAM:
#   wrong_architecture/  a .deb whose Architecture is not its program's, and
#                        which holds nothing but the program;
#   other_program/       a .deb whose usr/bin/stringa prints something else;
#   group_writable/      a tarball with a folder of mode 0775, which holds
#                        nothing but the program;
#   faulty_zip/          a Windows zip with an extra file, an exe that is
#                        not PROGRAM, and texts with LF line ends.
#   cmake -DWORK_DIR=dir -DPROGRAM=stringa -DDPKG_DEB=dpkg-deb -P make_known_bad_packages.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(WORK_DIR PROGRAM DPKG_DEB)
file(REMOVE_RECURSE "${WORK_DIR}")
set(program_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A .deb in WORK_DIR/<folder> of Architecture `architecture`, holding `file`
# as usr/bin/stringa.
function(known_bad_deb folder architecture file)
  set(tree "${WORK_DIR}/${folder}-tree")
  file(MAKE_DIRECTORY "${tree}/DEBIAN" "${tree}/usr/bin" "${WORK_DIR}/${folder}")
  file(COPY_FILE "${file}" "${tree}/usr/bin/stringa")
  file(CHMOD "${tree}/usr/bin/stringa" FILE_PERMISSIONS ${program_mode})
  file(WRITE "${tree}/DEBIAN/control" "Package: stringa
Version: 0
Architecture: ${architecture}
Maintainer: planted <planted@example.org>
Description: a known-bad package
")
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group --build "${tree}"
                          "${WORK_DIR}/${folder}/stringa_0_${architecture}.deb"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endfunction()

# No program built here is for s390x.
known_bad_deb(wrong_architecture s390x "${PROGRAM}")
file(WRITE "${WORK_DIR}/planted-program" "#!/bin/sh\necho planted\n")
known_bad_deb(other_program all "${WORK_DIR}/planted-program")

set(folder "${WORK_DIR}/group_writable/stringa-0-linux-planted")
file(MAKE_DIRECTORY "${folder}/bin")
file(COPY_FILE "${PROGRAM}" "${folder}/bin/stringa")
file(CHMOD "${folder}/bin/stringa" FILE_PERMISSIONS ${program_mode})
file(CHMOD "${folder}/bin" DIRECTORY_PERMISSIONS ${program_mode})
file(CHMOD "${folder}" DIRECTORY_PERMISSIONS ${program_mode} GROUP_WRITE)
execute_process(COMMAND tar -czf stringa-0-linux-planted.tar.gz stringa-0-linux-planted
                WORKING_DIRECTORY "${folder}/.." COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${folder}")

set(folder "${WORK_DIR}/faulty_zip/stringa-0-windows-x86")
foreach(text README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt planted.txt)
  file(WRITE "${folder}/${text}" "a line that ends in LF only\n")
endforeach()
file(WRITE "${folder}/stringa.exe" "not the tested exe\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf stringa-0-windows-x86.zip --format=zip stringa-0-windows-x86
                WORKING_DIRECTORY "${folder}/.." COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${folder}")
