# Checks that `cmake --install` puts the same files in place as the
# packages hold.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DBUILD_DIR=dir -P install.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

require_values(BUILD_DIR)
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE found RELATIVE "${WORK_DIR}" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
compare_files("the install" "${found}" "${linux_files}")
report_failures("cmake --install ${BUILD_DIR}")
