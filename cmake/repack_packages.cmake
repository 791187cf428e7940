# Run by cpack after it has made each package: makes the .deb, the tarball
# and the zip anew from what cpack put in them, so that their bytes depend
# on the sources alone, not on the filesystem or the packing user:
# - entries in name order (cpack takes a folder's order from the
#   filesystem), with the modes and the one time the build chose;
# - in the zip, nothing else changed.
# The .deb and the tarball, as Debian's own tools would make them:
# - the program stripped by the target's GNU strip (a strip that fails
#   fails the packing);
# - entries owned by 0:0;
# - in the .deb: the architecture of the program built, Installed-Size
#   from the files' sizes (as dpkg-gencontrol counts them, not from the
#   filesystem's blocks), Built-Using and Static-Built-Using for what is
#   linked statically, and the lintian override, which only Debian's
#   tools read (an install does not put it in place);
# - in the tarball: the texts of the licences that Debian keeps in
#   /usr/share/common-licenses.
# Beside each package, where cpack puts it, goes its bill of materials,
# <package>.cdx.json.
# Reads CPACK_PACKAGE_FILES and the CPACK_STRINGA_* values that
# Packaging.cmake and DebianPackage.cmake set.

include(${CMAKE_CURRENT_LIST_DIR}/prepare_package_entries.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WriteBill.cmake)
set(epoch ${CPACK_STRINGA_SOURCE_DATE_EPOCH})
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  if(name MATCHES "\\.zip$")
    string(REGEX REPLACE "\\.zip$" "" folder "${name}")
    file(MAKE_DIRECTORY "${tree}")
    file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${tree}")
    stringa_prepare_entries("${tree}" ${epoch})
    file(GLOB_RECURSE entries RELATIVE "${tree}" "${tree}/*")
    list(SORT entries)
    file(REMOVE "${package}")
    # A zip holds local times: those of UTC, as cpack wrote them.
    execute_process(COMMAND env TZ=UTC "${CMAKE_COMMAND}" -E tar cf "${package}" --format=zip ${entries}
                    WORKING_DIRECTORY "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    stringa_write_bill("${CPACK_PACKAGE_DIRECTORY}/${name}.cdx.json" "${tree}/${folder}/stringa.exe"
                       "${folder}/stringa.exe")
    file(REMOVE_RECURSE "${tree}")
    continue()
  elseif(name MATCHES "\\.deb$")
    execute_process(COMMAND "${CPACK_STRINGA_DPKG_DEB}" -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    if(CPACK_STRINGA_LINTIAN_OVERRIDES)
      file(MAKE_DIRECTORY "${tree}/usr/share/lintian/overrides")
      file(COPY_FILE "${CPACK_STRINGA_LINTIAN_OVERRIDES}" "${tree}/usr/share/lintian/overrides/stringa")
    endif()
    set(program_name usr/bin/stringa)
  else()
    string(REGEX REPLACE "\\.tar\\.gz$" "" folder "${name}")
    file(MAKE_DIRECTORY "${tree}")
    execute_process(COMMAND tar -xzf "${package}" -C "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    # Outside Debian no /usr/share/common-licenses holds the licences that
    # the copyright file names: their texts go beside it.
    foreach(licence IN LISTS CPACK_STRINGA_LICENCE_TEXTS)
      file(COPY "${licence}" DESTINATION "${tree}/${folder}/share/doc/stringa")
    endforeach()
    set(program_name ${folder}/bin/stringa)
  endif()
  set(program "${tree}/${program_name}")
  execute_process(COMMAND "${CPACK_STRINGA_STRIP}" --strip-all "${program}" COMMAND_ERROR_IS_FATAL ANY)

  if(name MATCHES "\\.deb$")
    # dpkg-gencontrol's count: each regular file or link by its size in
    # KiB, rounded up, and 1 KiB for anything else, DEBIAN/ left out.
    execute_process(COMMAND find "${tree}" -mindepth 1 -path "${tree}/DEBIAN" -prune -o -printf "%y %s\\n"
                    OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" entries "${entries}")
    set(kib 0)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^[fl] ([0-9]+)$")
        math(EXPR kib "${kib} + (${CMAKE_MATCH_1} + 1023) / 1024")
      elseif(entry MATCHES "^. ")
        math(EXPR kib "${kib} + 1")
      endif()
    endforeach()
    file(READ "${tree}/DEBIAN/control" control)
    string(STRIP "${control}" control)
    string(APPEND control "\n")
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${kib}" control "${control}")
    string(REGEX REPLACE "\nArchitecture: [^\n]+" "\nArchitecture: ${CPACK_STRINGA_DEBIAN_ARCHITECTURE}" control
           "${control}")
    # A static program names the sources linked into it twice: in
    # Built-Using, for their licences, and in Static-Built-Using, so that a
    # change to them (a security update) finds the program to rebuild.
    if(CPACK_STRINGA_BUILT_USING)
      string(APPEND control "Built-Using: ${CPACK_STRINGA_BUILT_USING}\n")
      string(APPEND control "Static-Built-Using: ${CPACK_STRINGA_BUILT_USING}\n")
    endif()
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    # The md5sums of the stripped program.
    execute_process(COMMAND sh -c "cd \"$0\" && find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums"
                            "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    stringa_prepare_entries("${tree}" ${epoch})
    execute_process(COMMAND env SOURCE_DATE_EPOCH=${epoch} "${CPACK_STRINGA_DPKG_DEB}" --root-owner-group -Zxz
                            --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  else()
    stringa_prepare_entries("${tree}" ${epoch})
    execute_process(COMMAND sh -c "tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@$1 \
--format=gnu -C \"$0\" -cf - \"$2\" | gzip -9 -n > \"$3\"" "${tree}" "${epoch}" "${folder}" "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  stringa_write_bill("${CPACK_PACKAGE_DIRECTORY}/${name}.cdx.json" "${program}" "${program_name}")
  file(REMOVE_RECURSE "${tree}")
endforeach()
