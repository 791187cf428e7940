# Makes in WORK_DIR the known-bad packages of the checksum, modes and
# lintian checks, from the packages in PACKAGE_DIR:
#   <fault>/             the .deb alone, remade with one fault:
#     priority_extra/         Priority: extra, of which lintian warns alone;
#     deb_folder_group_writable/ usr/bin of mode 0775;
#     deb_program_not_executable/ usr/bin/stringa of mode 0644;
#     deb_text_executable/    its copyright file of mode 0755;
#   checksum_names_another_file/  the packages, each .sha256 naming another
#                        file than its package;
#   checksum_missing/    the packages, the first without its .sha256.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -P make_known_bad_bills.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PACKAGE_DIR WORK_DIR)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

file(GLOB debs "${PACKAGE_DIR}/*.deb")
foreach(deb IN LISTS debs)
  get_filename_component(name "${deb}" NAME)
  foreach(fault priority_extra deb_folder_group_writable deb_program_not_executable deb_text_executable)
    set(tree "${WORK_DIR}/${fault}-tree")
    execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    if(fault STREQUAL "priority_extra")
      file(READ "${tree}/DEBIAN/control" control)
      string(REGEX REPLACE "\nPriority: [^\n]*" "\nPriority: extra" control "${control}")
      file(WRITE "${tree}/DEBIAN/control" "${control}")
    endif()
    if(fault STREQUAL "deb_folder_group_writable")
      file(CHMOD "${tree}/usr/bin" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    elseif(fault STREQUAL "deb_program_not_executable")
      file(CHMOD "${tree}/usr/bin/stringa" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    elseif(fault STREQUAL "deb_text_executable")
      file(CHMOD "${tree}/usr/share/doc/stringa/copyright" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
    file(MAKE_DIRECTORY "${WORK_DIR}/${fault}")
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${WORK_DIR}/${fault}/${name}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
  endforeach()
endforeach()

file(GLOB packages "${PACKAGE_DIR}/*.deb" "${PACKAGE_DIR}/*.zip" "${PACKAGE_DIR}/*.tar.gz")
foreach(fault checksum_names_another_file checksum_missing)
  file(MAKE_DIRECTORY "${WORK_DIR}/${fault}")
  foreach(package IN LISTS packages)
    get_filename_component(name "${package}" NAME)
    file(COPY_FILE "${package}" "${WORK_DIR}/${fault}/${name}")
    file(READ "${package}.sha256" checksum)
    if(fault STREQUAL "checksum_names_another_file")
      string(REPLACE "  ${name}" "  planted-${name}" checksum "${checksum}")
    endif()
    file(WRITE "${WORK_DIR}/${fault}/${name}.sha256" "${checksum}")
  endforeach()
  if(fault STREQUAL "checksum_missing")
    list(GET packages 0 first)
    get_filename_component(name "${first}" NAME)
    file(REMOVE "${WORK_DIR}/${fault}/${name}.sha256")
  endif()
endforeach()
