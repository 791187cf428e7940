# Makes in WORK_DIR the known-bad inputs of the bill of materials checks,
# from the packages and bills in PACKAGE_DIR and the link map MAP:
#   <fault>/             the packages, each bill with that one fault:
#     invalid_type/      stringa of a type that the schema does not know;
#     wrong_version/     its last component at version 0;
#     wrong_hash/        the program's SHA-256 with its last digit changed;
#     wrong_tool/        its first tool at version 0;
#     packaging_version/ its first library at the Debian version of its purl;
#     without_demangler/ without its libiberty component;
#     invalid_licence/   its first library under a licence with an
#                        exception that SPDX does not know;
#     tool_from_no_package/  its last tool before CMake (binutils, which
#                        binutils-multiarch diverts) said to be from no
#                        Debian package;
#     plus_unencoded/    each purl's %2B as a plain '+' (and where none had
#                        one, a '+' planted in its first tool's name);
#     epoch_encoded/     its first tool's purl with an epoch, as %3A;
#     escape_lower_case/ each purl's %2B as %2b;
#     qualifiers_unordered/  its first tool's purl with distro before arch;
#     dependency_package/  its first tool (the compiler) named, with its
#                        version and purl, by an installed package that
#                        depends on the one that holds it (g++ for g++-12)
#                        or else one that it depends on, as a tool named by
#                        the link it was called by is;
#   <fault>/             the .deb alone, remade with one fault in its control
#                        file (where the packages hold one):
#     installed_size_off/     Installed-Size one KiB short;
#     installed_size_over/    Installed-Size one KiB over;
#     without_built_using/    no Built-Using;
#     built_using_over/       Built-Using with a planted source added;
#     static_built_using_off/ Static-Built-Using without its last source;
#     static_built_using_over/ Static-Built-Using with a planted source added;
#     priority_extra/         Priority: extra, of which lintian warns alone;
#     deb_folder_group_writable/ usr/bin of mode 0775;
#     deb_program_not_executable/ usr/bin/stringa of mode 0644;
#     deb_text_executable/    its copyright file of mode 0755;
#   checksum_names_another_file/  the packages, each .sha256 naming another
#                        file than its package;
#   checksum_missing/    the packages, the first without its .sha256;
#   copyright_licence_dropped, copyright_licence_added  the copyright file
#                        COPYRIGHT (where given) with the last licence of its
#                        header left out, and with one more added;
#   planted_library.map  MAP with a member of libplanted.a linked in;
#   another_schema_package.tgz  an npm package whose schema accepts any bill.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DMAP=stringa.map [-DCOPYRIGHT=file] -P make_known_bad_bills.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PACKAGE_DIR WORK_DIR MAP)
file(REMOVE_RECURSE "${WORK_DIR}")

file(GLOB bills "${PACKAGE_DIR}/*.cdx.json")
if(NOT bills)
  message(FATAL_ERROR "${PACKAGE_DIR} holds no bill of materials")
endif()
# The first component of the bill `json` of type `type`, in `out`.
function(first_of_type out json type)
  string(JSON count LENGTH "${json}" components)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON found GET "${json}" components ${index} type)
    if(found STREQUAL type)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "a bill with no component of type ${type}")
endfunction()

# An installed package that depends on the package <package> (as g++ does
# on g++-12), or where none does, the first that it depends on itself (as
# g++-mingw-w64-i686-win32 does on gcc-mingw-w64-i686-win32), with its
# version and architecture, in <out> ("name;version;architecture").
function(dependent_package out package)
  execute_process(COMMAND dpkg-query -W "-f=\${db:Status-Abbrev}|\${Package}|\${Version}|\${Architecture}|\${Depends}\n"
                  OUTPUT_VARIABLE rows COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE ";" "," rows "${rows}")
  string(REPLACE "\n" ";" rows "${rows}")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^ii +\\|([^|]+)\\|([^|]+)\\|([^|]+)\\|(.*)$")
      continue()
    endif()
    set(found "${CMAKE_MATCH_1};${CMAKE_MATCH_2};${CMAKE_MATCH_3}")
    # Each name that the Depends field gives, less its version and architecture.
    string(REGEX REPLACE " *\\([^)]*\\)|:[a-z0-9]+" "" depends "${CMAKE_MATCH_4}")
    string(REGEX REPLACE " *[,|] *" ";" depends "${depends}")
    if(package IN_LIST depends)
      set(${out} "${found}" PARENT_SCOPE)
      return()
    endif()
    list(GET found 0 name)
    if(name STREQUAL package)
      set(own_depends ${depends})
    endif()
  endforeach()
  foreach(row IN LISTS rows)
    if(row MATCHES "^ii +\\|([^|]+)\\|([^|]+)\\|([^|]+)\\|")
      set(name ${CMAKE_MATCH_1})
      if(name IN_LIST own_depends)
        set(${out} "${name};${CMAKE_MATCH_2};${CMAKE_MATCH_3}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "no installed package depends on ${package} or is depended on by it, to name a tool wrongly by")
endfunction()

foreach(fault invalid_type wrong_version wrong_hash wrong_tool packaging_version without_demangler invalid_licence
              tool_from_no_package plus_unencoded epoch_encoded escape_lower_case qualifiers_unordered
              dependency_package)
  foreach(bill IN LISTS bills)
    string(REGEX REPLACE "\\.cdx\\.json$" "" package "${bill}")
    file(COPY "${package}" DESTINATION "${WORK_DIR}/${fault}")
    file(READ "${bill}" json)
    if(fault STREQUAL "invalid_type")
      string(JSON json SET "${json}" metadata component type "\"program\"")
    elseif(fault STREQUAL "wrong_version")
      string(JSON last LENGTH "${json}" components)
      math(EXPR last "${last} - 1")
      string(JSON json SET "${json}" components ${last} version "\"0\"")
    elseif(fault STREQUAL "wrong_hash")
      string(JSON hash GET "${json}" components 0 hashes 0 content)
      string(REGEX REPLACE "0$" "1" changed "${hash}")
      if(changed STREQUAL hash)
        string(REGEX REPLACE ".$" "0" changed "${hash}")
      endif()
      string(JSON json SET "${json}" components 0 hashes 0 content "\"${changed}\"")
    elseif(fault STREQUAL "wrong_tool")
      string(JSON json SET "${json}" metadata tools components 0 version "\"0\"")
    elseif(fault STREQUAL "packaging_version")
      first_of_type(library "${json}" library)
      string(JSON purl GET "${json}" components ${library} purl)
      string(REGEX REPLACE "^[^@]+@([^?]+).*" "\\1" version "${purl}")
      string(JSON json SET "${json}" components ${library} version "\"${version}\"")
    elseif(fault STREQUAL "without_demangler")
      string(JSON count LENGTH "${json}" components)
      math(EXPR last "${count} - 1")
      foreach(index RANGE ${last})
        string(JSON name GET "${json}" components ${index} name)
        if(name STREQUAL "libiberty")
          string(JSON json REMOVE "${json}" components ${index})
          break()
        endif()
      endforeach()
    elseif(fault STREQUAL "invalid_licence")
      first_of_type(library "${json}" library)
      string(JSON json SET "${json}" components ${library} licenses 0 expression
             "\"GPL-2.0-or-later WITH Planted-exception-1.0\"")
    elseif(fault STREQUAL "tool_from_no_package")
      string(JSON count LENGTH "${json}" metadata tools components)
      math(EXPR binutils "${count} - 2")
      string(JSON description GET "${json}" metadata tools components ${binutils} description)
      string(JSON json SET "${json}" metadata tools components ${binutils}
             "{\"type\":\"application\",\"name\":\"strip\",\"description\":\"${description}, not from a Debian package\"}")
    elseif(fault STREQUAL "plus_unencoded")
      string(FIND "${json}" "%2B" encoded)
      if(encoded EQUAL -1)
        string(JSON purl GET "${json}" metadata tools components 0 purl)
        string(REGEX REPLACE "^([^@]+)@" "\\1+@" purl "${purl}")
        string(JSON json SET "${json}" metadata tools components 0 purl "\"${purl}\"")
      else()
        string(REPLACE "%2B" "+" json "${json}")
      endif()
    elseif(fault STREQUAL "escape_lower_case")
      string(REPLACE "%2B" "%2b" json "${json}")
    elseif(fault STREQUAL "qualifiers_unordered")
      string(JSON purl GET "${json}" metadata tools components 0 purl)
      string(REGEX REPLACE "\\?(arch=[^&]+)&(distro=.+)$" "?\\2&\\1" purl "${purl}")
      string(JSON json SET "${json}" metadata tools components 0 purl "\"${purl}\"")
    elseif(fault STREQUAL "dependency_package")
      string(JSON holder GET "${json}" metadata tools components 0 name)
      dependent_package(dependent ${holder})
      list(GET dependent 0 name)
      list(GET dependent 1 version)
      list(GET dependent 2 architecture)
      string(JSON purl GET "${json}" metadata tools components 0 purl)
      # The purl as canonical as the bill's own, so that the name is the one fault.
      string(REPLACE "+" "%2B" encoded_name "${name}")
      string(REPLACE "+" "%2B" encoded_version "${version}")
      string(REGEX REPLACE "^pkg:deb/([^/]+)/[^@]+@[^?]+\\?arch=[^&]+"
             "pkg:deb/\\1/${encoded_name}@${encoded_version}?arch=${architecture}" purl "${purl}")
      string(JSON json SET "${json}" metadata tools components 0 name "\"${name}\"")
      string(JSON json SET "${json}" metadata tools components 0 version "\"${version}\"")
      string(JSON json SET "${json}" metadata tools components 0 purl "\"${purl}\"")
    else()
      string(JSON purl GET "${json}" metadata tools components 0 purl)
      string(REPLACE "@" "@1%3A" purl "${purl}")
      string(JSON json SET "${json}" metadata tools components 0 purl "\"${purl}\"")
    endif()
    get_filename_component(name "${bill}" NAME)
    file(WRITE "${WORK_DIR}/${fault}/${name}" "${json}\n")
  endforeach()
endforeach()

file(GLOB debs "${PACKAGE_DIR}/*.deb")
foreach(deb IN LISTS debs)
  get_filename_component(name "${deb}" NAME)
  foreach(fault installed_size_off installed_size_over without_built_using built_using_over
                static_built_using_off static_built_using_over priority_extra deb_folder_group_writable
                deb_program_not_executable deb_text_executable)
    set(tree "${WORK_DIR}/${fault}-tree")
    execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${tree}/DEBIAN/control" control)
    if(fault STREQUAL "installed_size_off")
      string(REGEX MATCH "\nInstalled-Size: ([0-9]+)" size "${control}")
      math(EXPR size "${CMAKE_MATCH_1} - 1")
      string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${size}" control "${control}")
    elseif(fault STREQUAL "installed_size_over")
      string(REGEX MATCH "\nInstalled-Size: ([0-9]+)" size "${control}")
      math(EXPR size "${CMAKE_MATCH_1} + 1")
      string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${size}" control "${control}")
    elseif(fault STREQUAL "without_built_using")
      string(REGEX REPLACE "\nBuilt-Using: [^\n]*" "" control "${control}")
    elseif(fault STREQUAL "built_using_over")
      string(REGEX REPLACE "(\nBuilt-Using: [^\n]*)" "\\1, planted (= 1.0)" control "${control}")
    elseif(fault STREQUAL "priority_extra")
      string(REGEX REPLACE "\nPriority: [^\n]*" "\nPriority: extra" control "${control}")
    elseif(fault STREQUAL "static_built_using_over")
      string(REGEX REPLACE "(\nStatic-Built-Using: [^\n]*)" "\\1, planted (= 1.0)" control "${control}")
    else()
      string(REGEX REPLACE "(\nStatic-Built-Using: [^\n]*), [^,\n]+" "\\1" control "${control}")
    endif()
    file(WRITE "${tree}/DEBIAN/control" "${control}")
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

if(COPYRIGHT)
  file(READ "${COPYRIGHT}" copyright)
  string(REGEX REPLACE "(\nLicense: [^\n]*) and [^\n]*(\nComment:)" "\\1\\2" dropped "\n${copyright}")
  string(REGEX REPLACE "(\nLicense: [^\n]*)(\nComment:)" "\\1 and Apache-2.0\\2" added "\n${copyright}")
  string(SUBSTRING "${dropped}" 1 -1 dropped)
  string(SUBSTRING "${added}" 1 -1 added)
  file(WRITE "${WORK_DIR}/copyright_licence_dropped" "${dropped}")
  file(WRITE "${WORK_DIR}/copyright_licence_added" "${added}")
endif()

file(READ "${MAP}" map)
file(WRITE "${WORK_DIR}/planted_library.map"
     "${map}\n/usr/lib/libplanted.a(planted.o)\n                              stringa.o (planted)\n")

set(schema_folder "${WORK_DIR}/another_schema_package/package/res/schema")
file(WRITE "${schema_folder}/bom-1.6.SNAPSHOT.schema.json" "{}\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf ../another_schema_package.tgz package
                WORKING_DIRECTORY "${WORK_DIR}/another_schema_package" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${WORK_DIR}/another_schema_package")
