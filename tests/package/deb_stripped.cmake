# Checks that the program in each .deb of PACKAGE_DIR has no symbol table
# and no debugging sections, as GNU objdump reads it.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DDPKG_DEB=dpkg-deb -DOBJDUMP=objdump -P deb_stripped.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
require_values(DPKG_DEB OBJDUMP)

the_package("stringa_*.deb" deb)
execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${WORK_DIR}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${OBJDUMP}" -h -t "${WORK_DIR}/usr/bin/stringa" OUTPUT_VARIABLE headers
                COMMAND_ERROR_IS_FATAL ANY)
if(headers MATCHES "\\.debug_")
  failure("its usr/bin/stringa has debugging sections")
endif()
if(NOT headers MATCHES "SYMBOL TABLE:\n(no symbols)?\n*$")
  failure("its usr/bin/stringa has a symbol table")
endif()
report_failures("${deb}")
