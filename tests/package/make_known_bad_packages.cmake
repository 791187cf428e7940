# Makes the known-bad packages of the package checks in WORK_DIR, each in a
# folder of its own, from PROGRAM:
#   wrong_architecture/  a .deb whose Architecture is not its program's;
#   group_writable/      a tarball with a folder of mode 0775.
#   cmake -DWORK_DIR=dir -DPROGRAM=stringa -DDPKG_DEB=dpkg-deb -P make_known_bad_packages.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(WORK_DIR PROGRAM DPKG_DEB)
file(REMOVE_RECURSE "${WORK_DIR}")

set(tree "${WORK_DIR}/tree")
file(MAKE_DIRECTORY "${tree}/DEBIAN" "${tree}/usr/bin" "${WORK_DIR}/wrong_architecture")
file(COPY_FILE "${PROGRAM}" "${tree}/usr/bin/stringa")
# No program built here is for s390x.
file(WRITE "${tree}/DEBIAN/control" "Package: stringa
Version: 0
Architecture: s390x
Maintainer: planted <planted@example.org>
Description: a known-bad package
")
execute_process(COMMAND "${DPKG_DEB}" --root-owner-group --build "${tree}"
                        "${WORK_DIR}/wrong_architecture/stringa_0_s390x.deb"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(folder "${WORK_DIR}/group_writable/stringa-0-planted")
file(MAKE_DIRECTORY "${folder}/bin")
file(COPY_FILE "${PROGRAM}" "${folder}/bin/stringa")
file(CHMOD "${folder}/bin/stringa" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${folder}/bin" "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND tar -czf stringa-0-planted.tar.gz stringa-0-planted
                WORKING_DIRECTORY "${folder}/.." COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${folder}")
