# Checks that the program in each .deb of PACKAGE_DIR has no symbol table
# and no debugging sections, and, with -DSTATIC=ON, no interpreter and no
# dynamic section, as pyelftools reads it.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DDPKG_DEB=dpkg-deb [-DSTATIC=ON] -P deb_stripped.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/elf_header.cmake)
require_values(DPKG_DEB)

the_package("stringa_*.deb" deb)
execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${WORK_DIR}" COMMAND_ERROR_IS_FATAL ANY)
set(static "")
if(STATIC)
  set(static --static)
endif()
execute_process(COMMAND "${STRINGA_ELF_PYTHON}" ${CMAKE_CURRENT_LIST_DIR}/../common/elf_facts.py stripped
                        "${WORK_DIR}/usr/bin/stringa" ${static}
                OUTPUT_VARIABLE faults ERROR_VARIABLE faults RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  string(REPLACE "\n" ";" faults "${faults}")
  foreach(fault IN LISTS faults)
    failure("its usr/bin/stringa ${fault}")
  endforeach()
endif()
report_failures("${deb}")
