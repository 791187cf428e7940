# Checks that the tarball holds the files of the .deb but the lintian
# override, which only Debian reads, and the texts of the licences that
# Debian keeps elsewhere, under one folder named as the tarball is.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -P tarball_contents.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

unpack_package("stringa-*-linux-*" .tar.gz tarball folder)
file(GLOB_RECURSE found RELATIVE "${WORK_DIR}/${folder}" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
compare_files("it" "${found}" "${tarball_files}")
report_failures("${tarball}")
