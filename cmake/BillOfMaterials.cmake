# The bill of materials of a package, in CycloneDX 1.6 JSON, for the tools
# of those who redistribute it: stringa with its version, commit and
# licence; the tools that built it; the program as shipped, by its SHA-256;
# and each component linked into it, by its upstream name and version, the
# Debian source package and version it came from (and the sources that one
# was built from, for a cross compiler's runtime), and its licence. Its only time is the build's
# one time (STRINGA_SOURCE_DATE_EPOCH), and its serial number is named by
# its content: every rebuild gives the same bytes.
#
# Run by cmake/repack_packages.cmake, from the CPACK_STRINGA_* values that
# cmake/Packaging.cmake sets.

include(${CMAKE_CURRENT_LIST_DIR}/LinkedComponents.cmake)

# A CMake text as a JSON string.
function(stringa_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Sets the member <name> of the JSON object in <var> to the text <text>.
function(stringa_json_set_text var name text)
  stringa_json_string(text "${text}")
  string(JSON ${var} SET "${${var}}" "${name}" "${text}")
  set(${var} "${${var}}" PARENT_SCOPE)
endfunction()

# Appends the JSON value <value> to the JSON array in member <name> of the
# object in <var>.
function(stringa_json_append var name value)
  string(JSON length LENGTH "${${var}}" "${name}")
  string(JSON ${var} SET "${${var}}" "${name}" ${length} "${value}")
  set(${var} "${${var}}" PARENT_SCOPE)
endfunction()

# The distribution whose packages built the program, from os-release:
# the purls' namespace (debian) and their distro qualifier (debian-12).
file(STRINGS /etc/os-release os_release REGEX "^(ID|VERSION_ID)=")
foreach(line IN LISTS os_release)
  if(line MATCHES "^(ID|VERSION_ID)=\"?([^\"]*)\"?$")
    set(os_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()

# The purl of the Debian package <package> at <version> for <architecture>
# ("source" for a source package), in the canonical form of the purl
# standard (ECMA-427): pkg:deb/<distribution>/<name>@<version>?arch=...&distro=...,
# the qualifiers in name order, and in each part every character but the
# letters, digits, '.', '-', '_', '~' and ':' percent-encoded. Of those, a
# Debian name or version can hold only '+', written %2B (an epoch's ':'
# stands as it is).
function(stringa_debian_purl out package version architecture)
  if(NOT package MATCHES "^[a-z0-9][a-z0-9.+-]*$" OR NOT version MATCHES "^[A-Za-z0-9.+~:-]+$")
    message(FATAL_ERROR "Not a Debian package name and version: '${package}' '${version}'")
  endif()
  string(REPLACE "+" "%2B" package "${package}")
  string(REPLACE "+" "%2B" version "${version}")
  set(${out} "pkg:deb/${os_ID}/${package}@${version}?arch=${architecture}&distro=${os_ID}-${os_VERSION_ID}"
      PARENT_SCOPE)
endfunction()

# Writes <bill>, the bill of the package whose program, stripped as it
# ships, is <program>, at the path <program_name> inside the package.
function(stringa_write_bill bill program program_name)
  set(json "{}")
  stringa_json_set_text(json "$schema" "http://cyclonedx.org/schema/bom-1.6.schema.json")
  stringa_json_set_text(json bomFormat CycloneDX)
  stringa_json_set_text(json specVersion 1.6)
  string(JSON json SET "${json}" version 1)

  # stringa itself, and the commit it was built from.
  set(stringa "{}")
  stringa_json_set_text(stringa type application)
  stringa_json_set_text(stringa bom-ref stringa)
  stringa_json_set_text(stringa name stringa)
  stringa_json_set_text(stringa version "${CPACK_PACKAGE_VERSION}")
  string(JSON stringa SET "${stringa}" licenses "[{}]")
  stringa_json_string(licence "${CPACK_STRINGA_LICENCE}")
  string(JSON stringa SET "${stringa}" licenses 0 expression "${licence}")
  # The commit, where the build knows one.
  if(NOT CPACK_STRINGA_COMMIT STREQUAL "")
    string(JSON stringa SET "${stringa}" pedigree "{\"commits\":[{}]}")
    stringa_json_string(commit "${CPACK_STRINGA_COMMIT}")
    string(JSON stringa SET "${stringa}" pedigree commits 0 uid "${commit}")
  endif()

  # The tools, by the Debian package each came from.
  set(tools "{\"components\":[]}")
  foreach(tool IN LISTS CPACK_STRINGA_BILL_TOOLS)
    string(REGEX MATCH "^[^=]*" role "${tool}")
    string(REGEX REPLACE "^[^=]*=" "" path "${tool}")
    stringa_debian_package_of("${path}" tool)
    set(entry "{}")
    stringa_json_set_text(entry type application)
    if(tool_package STREQUAL "")
      get_filename_component(name "${path}" NAME)
      stringa_json_set_text(entry name "${name}")
      stringa_json_set_text(entry description "${role}, not from a Debian package")
    else()
      stringa_json_set_text(entry name "${tool_package}")
      stringa_json_set_text(entry version "${tool_version}")
      stringa_json_set_text(entry description "${role}")
      stringa_debian_purl(purl "${tool_package}" "${tool_version}" "${tool_architecture}")
      stringa_json_set_text(entry purl "${purl}")
    endif()
    stringa_json_append(tools components "${entry}")
  endforeach()

  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_STRINGA_SOURCE_DATE_EPOCH})
  string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(metadata "{}")
  stringa_json_set_text(metadata timestamp "${time}")
  string(JSON metadata SET "${metadata}" tools "${tools}")
  string(JSON metadata SET "${metadata}" component "${stringa}")
  string(JSON json SET "${json}" metadata "${metadata}")

  # The program as it ships.
  file(SHA256 "${program}" hash)
  set(file "{}")
  stringa_json_set_text(file type file)
  stringa_json_set_text(file bom-ref program)
  stringa_json_set_text(file name "${program_name}")
  string(JSON file SET "${file}" hashes "[{\"alg\":\"SHA-256\",\"content\":\"${hash}\"}]")
  string(JSON json SET "${json}" components "[]")
  stringa_json_append(json components "${file}")

  # Each component linked into it, from the link map. A file of no known
  # component, or one that no Debian package holds, fails the packing: the
  # bill would leave out what the program holds.
  set(dependencies "[\"program\"]")
  stringa_linked_components("${CPACK_STRINGA_BILL_MAP}" "${CPACK_STRINGA_BILL_COMPONENTS}" linked)
  if(linked_unknown)
    list(JOIN linked_unknown "\n  " unknown)
    message(FATAL_ERROR "The program links in\n  ${unknown}\nbut ${CPACK_STRINGA_BILL_COMPONENTS} "
                        "names no component for it: add each to it, with its licence")
  endif()
  foreach(component IN LISTS linked)
    set(source "")
    set(upstream "")
    foreach(path IN LISTS linked_files_${component})
      stringa_debian_package_of("${path}" owner)
      stringa_upstream_sources(upstream_of_file ${component} "${owner_built_using}")
      list(APPEND upstream ${upstream_of_file})
      if(owner_source STREQUAL "")
        message(FATAL_ERROR "No Debian package holds ${path}, so the bill of materials cannot name its source")
      elseif(NOT source STREQUAL "" AND NOT source STREQUAL "${owner_source} ${owner_source_version}")
        message(FATAL_ERROR "The files of ${component} come from the Debian sources ${source} and "
                            "${owner_source} ${owner_source_version}: give each its own component in "
                            "${CPACK_STRINGA_BILL_COMPONENTS}")
      endif()
      set(source "${owner_source} ${owner_source_version}")
    endforeach()
    set(entry "{}")
    stringa_json_set_text(entry type library)
    stringa_json_set_text(entry bom-ref "${component}")
    stringa_json_set_text(entry name "${component}")
    stringa_json_set_text(entry version "${owner_upstream_version}")
    if(DEFINED linked_heading_${component})
      stringa_json_set_text(entry description "${linked_heading_${component}}")
    endif()
    string(JSON entry SET "${entry}" licenses "[{}]")
    stringa_json_string(licence "${linked_licence_${component}}")
    string(JSON entry SET "${entry}" licenses 0 expression "${licence}")
    stringa_debian_purl(purl "${owner_source}" "${owner_source_version}" source)
    stringa_json_set_text(entry purl "${purl}")
    # Where the Debian source is not the component's own (a cross
    # library's), the sources it was built from.
    list(REMOVE_DUPLICATES upstream)
    foreach(ancestor IN LISTS upstream)
      string(REPLACE " " ";" ancestor "${ancestor}")
      list(GET ancestor 0 ancestor_source)
      list(GET ancestor 1 ancestor_version)
      set(item "{}")
      stringa_json_set_text(item type library)
      stringa_json_set_text(item bom-ref "${component}:${ancestor_source}")
      stringa_json_set_text(item name "${ancestor_source}")
      stringa_json_set_text(item version "${ancestor_version}")
      stringa_debian_purl(ancestor_purl "${ancestor_source}" "${ancestor_version}" source)
      stringa_json_set_text(item purl "${ancestor_purl}")
      string(JSON has_pedigree ERROR_VARIABLE none GET "${entry}" pedigree)
      if(none)
        string(JSON entry SET "${entry}" pedigree "{\"ancestors\":[]}")
      endif()
      string(JSON length LENGTH "${entry}" pedigree ancestors)
      string(JSON entry SET "${entry}" pedigree ancestors ${length} "${item}")
    endforeach()
    stringa_json_append(json components "${entry}")
    stringa_json_string(reference "${component}")
    string(JSON length LENGTH "${dependencies}")
    string(JSON dependencies SET "${dependencies}" ${length} "${reference}")
  endforeach()

  # stringa consists of the program and what is linked into it.
  string(JSON json SET "${json}" dependencies "[{\"ref\":\"stringa\"}]")
  string(JSON json SET "${json}" dependencies 0 dependsOn "${dependencies}")

  # A serial number that names this content, and only it: a name-based
  # UUID (version 5) of the bill without it, so a rebuild that gives the
  # same bill gives the same serial number.
  string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${json}" TYPE SHA1)
  stringa_json_set_text(json serialNumber "urn:uuid:${serial}")
  file(WRITE "${bill}" "${json}\n")
endfunction()
