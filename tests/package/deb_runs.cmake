# Checks that the program unpacked from the .deb prints EXPECTED, under the
# emulator that COMMAND_FILE holds, if any.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DDPKG_DEB=dpkg-deb -DEXPECTED=file
#         [-DCOMMAND_FILE=file] -P deb_runs.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

require_values(DPKG_DEB EXPECTED)
given_command(emulator OPTIONAL)
the_package("stringa_*.deb" deb)
execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${WORK_DIR}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${emulator} "${WORK_DIR}/usr/bin/stringa" OUTPUT_VARIABLE printed
                RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
if(NOT status STREQUAL "0" OR NOT printed STREQUAL expected)
  failure("its usr/bin/stringa exited with '${status}' and printed:\n${printed}"
                       "where ${EXPECTED} holds:\n${expected}")
endif()
report_failures("${deb}")
