# Checks that each package in PACKAGE_DIR has a .sha256 beside it that holds
# its SHA-256 and its name, as sha256sum -c reads it.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -P checksums.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

the_packages(packages)
foreach(package IN LISTS packages)
  get_filename_component(name "${package}" NAME)
  file(SHA256 "${package}" actual)
  set(listed "(none)")
  if(EXISTS "${package}.sha256")
    file(READ "${package}.sha256" listed)
  endif()
  if(NOT listed STREQUAL "${actual}  ${name}\n")
    failure("${name}.sha256 holds '${listed}', not '${actual}  ${name}'")
  endif()
endforeach()
report_failures("${PACKAGE_DIR}")
