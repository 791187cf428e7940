# Checks that the Windows zip holds one folder with stringa.exe, README.txt,
# LICENSE.txt and THIRD-PARTY-NOTICES.txt, and nothing else.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -P zip_contents.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

unpack_package("stringa-*-windows-x86" .zip zip folder)
set(texts README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
file(GLOB_RECURSE found RELATIVE "${WORK_DIR}" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
compare_files("it" "${found}"
              "${folder}/LICENSE.txt;${folder}/README.txt;${folder}/THIRD-PARTY-NOTICES.txt;${folder}/stringa.exe")
report_failures("${zip}")
