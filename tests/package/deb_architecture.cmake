# Checks that each .deb in PACKAGE_DIR names in its Architecture field the
# Debian architecture of the program it holds, read from the ELF header of
# its usr/bin/stringa.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DDPKG_DEB=dpkg-deb -P deb_architecture.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
require_values(DPKG_DEB)

# Debian's name for each ELF machine (e_machine) it builds for.
set(architecture_of_3 i386)
set(architecture_of_62 amd64)
set(architecture_of_183 arm64)
set(architecture_of_22 s390x)

file(GLOB debs "${PACKAGE_DIR}/*.deb")
if(NOT debs)
  failure("holds no .deb")
endif()
foreach(deb IN LISTS debs)
  get_filename_component(name "${deb}" NAME)
  execute_process(COMMAND "${DPKG_DEB}" -f "${deb}" Architecture OUTPUT_VARIABLE field
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(unpacked "${WORK_DIR}/${name}")
  execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  # e_ident[EI_DATA] says the byte order of e_machine, at offset 18.
  file(READ "${unpacked}/usr/bin/stringa" header LIMIT 20 HEX)
  string(SUBSTRING "${header}" 10 2 byte_order)
  string(SUBSTRING "${header}" 36 2 first)
  string(SUBSTRING "${header}" 38 2 second)
  if(byte_order STREQUAL "02")
    math(EXPR machine "0x${first}${second}")
  else()
    math(EXPR machine "0x${second}${first}")
  endif()
  set(expected "${architecture_of_${machine}}")
  if(expected STREQUAL "")
    failure("${name}: its usr/bin/stringa is for ELF machine ${machine}, which has no Debian name here")
  elseif(NOT field STREQUAL expected)
    failure("${name}: Architecture is '${field}', but its usr/bin/stringa is for ${expected}")
  endif()
endforeach()
report_failures("${PACKAGE_DIR}")
