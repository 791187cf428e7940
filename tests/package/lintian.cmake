# Checks that lintian finds no error and no warning in the .deb.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DLINTIAN=lintian -P lintian.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

require_values(LINTIAN)
the_package("stringa_*.deb" deb)
# By a name relative to its folder, and with its temporary files at an ASCII
# path of the test's own: lintian garbles a path with a letter outside ASCII.
get_filename_component(deb_folder "${deb}" DIRECTORY)
get_filename_component(deb_name "${deb}" NAME)
ascii_temporary_folder(temporary)
execute_process(COMMAND env "TMPDIR=${temporary}" "${LINTIAN}" --fail-on error,warning "${deb_name}"
                WORKING_DIRECTORY "${deb_folder}" OUTPUT_VARIABLE found ERROR_VARIABLE found RESULT_VARIABLE status)
file(REMOVE_RECURSE "${temporary}")
string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" found "${found}")
if(NOT status EQUAL 0 OR found MATCHES "(^|\n)[EW]: ")
  failure("lintian exited with '${status}':\n${found}")
endif()
report_failures("${deb}")
