# Checks that the .deb holds the program, its man page and its documents,
# and nothing else.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DDPKG_DEB=dpkg-deb -P deb_contents.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

require_values(DPKG_DEB)
the_package("stringa_*.deb" deb)
execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${WORK_DIR}" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE found RELATIVE "${WORK_DIR}/usr" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
compare_files("it" "${found}" "${linux_files}")
report_failures("${deb}")
