# Checks that the bill of materials beside each package in PACKAGE_DIR tells
# the truth about it:
# - stringa at VERSION, built from COMMIT, under LICENCE;
# - the program, by its path in the package and the SHA-256 it has there;
# - each component that the link map MAP shows linked in, as COMPONENTS
#   (linked_components.txt) tells them, and no other, each with its
#   licence and the Debian source and version that dpkg-query reports for
#   its files (and, for a cross library, the sources that its Built-Using
#   names): a linked file that the table does not name fails;
# - each tool by the version of its Debian package that dpkg-query reports.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DMAP=stringa.map -DCOMPONENTS=table -DVERSION=1.2.3
#         -DCOMMIT=<hash> -DLICENCE=MIT -DDPKG_DEB=dpkg-deb -P bill_true.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BillOfMaterials.cmake)
require_values(MAP COMPONENTS VERSION LICENCE DPKG_DEB)
# A build that knows no commit names none.
if(COMMIT STREQUAL "")
  set(COMMIT "(none)")
endif()

# Sets `out` to the value at the path that follows in the JSON `json`, or
# to "(none)" where it has none.
function(bill_value out json)
  string(JSON value ERROR_VARIABLE missing GET "${json}" ${ARGN})
  if(missing)
    set(value "(none)")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# What the bill should say of each component linked in: its name, version,
# purl and licence.
stringa_linked_components("${MAP}" "${COMPONENTS}" linked)
foreach(path IN LISTS linked_unknown)
  failure("${path} is linked in, but ${COMPONENTS} names no component for it")
endforeach()
set(expected_components)
foreach(component IN LISTS linked)
  set(ancestors)
  foreach(path IN LISTS linked_files_${component})
    stringa_debian_package_of("${path}" owner)
    stringa_upstream_sources(upstream ${component} "${owner_built_using}")
    foreach(source IN LISTS upstream)
      string(REPLACE " " ";" source "${source}")
      stringa_debian_purl(ancestor ${source} source)
      list(APPEND ancestors ${ancestor})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES ancestors)
  list(JOIN ancestors "," ancestors)
  stringa_debian_purl(purl "${owner_source}" "${owner_source_version}" source)
  list(APPEND expected_components
       "${component} ${owner_source_version} ${purl} (from: ${ancestors}) ${linked_licence_${component}}")
endforeach()

the_packages(packages)
foreach(package IN LISTS packages)
  get_filename_component(name "${package}" NAME)
  if(NOT EXISTS "${package}.cdx.json")
    failure("${name} has no bill of materials beside it")
    continue()
  endif()
  file(READ "${package}.cdx.json" bill)

  bill_value(version "${bill}" metadata component version)
  bill_value(commit "${bill}" metadata component pedigree commits 0 uid)
  bill_value(licence "${bill}" metadata component licenses 0 expression)
  if(NOT "${version} ${commit} ${licence}" STREQUAL "${VERSION} ${COMMIT} ${LICENCE}")
    failure("${name}.cdx.json names stringa ${version}, commit ${commit}, licence ${licence};\n"
            "  not ${VERSION}, commit ${COMMIT}, licence ${LICENCE}")
  endif()

  # The program as the package holds it.
  set(unpacked "${WORK_DIR}/${name}")
  if(name MATCHES "\\.deb$")
    execute_process(COMMAND "${DPKG_DEB}" -x "${package}" "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${unpacked}")
  endif()
  set(found_components)
  string(JSON count ERROR_VARIABLE missing LENGTH "${bill}" components)
  if(missing)
    set(count 0)
  endif()
  set(programs 0)
  foreach(index RANGE ${count})
    if(index EQUAL count)
      break()
    endif()
    bill_value(type "${bill}" components ${index} type)
    bill_value(component "${bill}" components ${index} name)
    if(type STREQUAL "file")
      math(EXPR programs "${programs} + 1")
      bill_value(algorithm "${bill}" components ${index} hashes 0 alg)
      bill_value(hash "${bill}" components ${index} hashes 0 content)
      if(NOT EXISTS "${unpacked}/${component}" OR IS_DIRECTORY "${unpacked}/${component}")
        failure("${name}.cdx.json names the file ${component}, which ${name} does not hold")
        continue()
      endif()
      file(SHA256 "${unpacked}/${component}" actual)
      if(NOT "${algorithm} ${hash}" STREQUAL "SHA-256 ${actual}")
        failure("${name}.cdx.json gives ${component} the ${algorithm} ${hash},\n"
                "  but in ${name} its SHA-256 is ${actual}")
      endif()
    else()
      bill_value(version "${bill}" components ${index} version)
      bill_value(purl "${bill}" components ${index} purl)
      bill_value(licence "${bill}" components ${index} licenses 0 expression)
      string(JSON ancestors_count ERROR_VARIABLE none LENGTH "${bill}" components ${index} pedigree ancestors)
      set(ancestors)
      if(NOT none)
        math(EXPR last "${ancestors_count} - 1")
        foreach(ancestor RANGE ${last})
          bill_value(ancestor_purl "${bill}" components ${index} pedigree ancestors ${ancestor} purl)
          list(APPEND ancestors ${ancestor_purl})
        endforeach()
      endif()
      list(JOIN ancestors "," ancestors)
      list(APPEND found_components "${component} ${version} ${purl} (from: ${ancestors}) ${licence}")
    endif()
  endforeach()
  if(NOT programs EQUAL 1)
    failure("${name}.cdx.json names ${programs} files, not the one program")
  endif()
  if(NOT found_components STREQUAL expected_components)
    list(JOIN found_components "\n    " found_shown)
    list(JOIN expected_components "\n    " expected_shown)
    failure("${name}.cdx.json names the components:\n    ${found_shown}\n"
            "  but the link map and dpkg-query give:\n    ${expected_shown}")
  endif()

  # Each tool at the version its Debian package has.
  string(JSON count ERROR_VARIABLE missing LENGTH "${bill}" metadata tools components)
  if(missing OR count EQUAL 0)
    failure("${name}.cdx.json names no tool")
    set(count 0)
  endif()
  foreach(index RANGE ${count})
    if(index EQUAL count)
      break()
    endif()
    bill_value(tool "${bill}" metadata tools components ${index} name)
    bill_value(version "${bill}" metadata tools components ${index} version)
    bill_value(purl "${bill}" metadata tools components ${index} purl)
    if(purl MATCHES "\\?arch=([^&]+)$")
      execute_process(COMMAND dpkg-query -W "-f=\${Version}" "${tool}:${CMAKE_MATCH_1}"
                      OUTPUT_VARIABLE installed ERROR_QUIET)
      if(NOT version STREQUAL installed)
        failure("${name}.cdx.json names the tool ${tool} ${version}, but dpkg-query reports ${installed}")
      endif()
    endif()
  endforeach()
endforeach()
report_failures("${PACKAGE_DIR}")
