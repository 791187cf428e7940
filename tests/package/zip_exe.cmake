# Checks that the zip's stringa.exe is PROGRAM, the tested exe, byte for
# byte.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DPROGRAM=stringa.exe -P zip_exe.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

require_values(PROGRAM)
unpack_package("stringa-*-windows-x86" .zip zip folder)
set(texts README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
file(SHA256 "${PROGRAM}" tested)
file(SHA256 "${WORK_DIR}/${folder}/stringa.exe" zipped)
if(NOT zipped STREQUAL tested)
  failure("its stringa.exe is not the tested ${PROGRAM}")
endif()
report_failures("${zip}")
