# stringa as a Debian or Ubuntu user installs it: a .deb named as Debian
# names its own, and a tarball of the same files, each with its SHA-256
# beside it. The program is the build's own, stripped; beside it go its man
# page, the README, and Debian's copyright file and changelog.

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(debian_architecture i386)
  set(CPACK_SYSTEM_NAME linux-i686)
else()
  set(debian_architecture amd64)
  set(CPACK_SYSTEM_NAME linux-x86_64)
endif()

set(STRINGA_MAINTAINER "The stringa authors <stringa@example.org>")
# The date of STRINGA_SOURCE_DATE_EPOCH, as the man page gives it: no
# build's own time goes into the package.
foreach(form "STRINGA_PACKAGE_DATE=+%Y-%m-%d")
  string(REGEX MATCH "^[^=]*" name "${form}")
  string(REGEX REPLACE "^[^=]*=" "" format "${form}")
  execute_process(COMMAND env LC_ALL=C date -u -d @${STRINGA_SOURCE_DATE_EPOCH} "${format}"
                  OUTPUT_VARIABLE ${name} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/stringa.1 ${debian_dir}/stringa.1 @ONLY)
# The changelog is CHANGELOG.md's, with the commit it was built from, and
# only for a build of that commit, the promise that a rebuild gives the same
# bytes.
include(cmake/Changelog.cmake)
if(STRINGA_COMMIT_IS_CLEAN)
  set(note "Built from commit ${STRINGA_COMMIT}.
    Rebuilt from it with the same toolchain, it gives the same bytes.")
else()
  set(note "Built from commit ${STRINGA_COMMIT},
    with changes that were not committed: no rebuild from that commit
    gives the same bytes.")
endif()
stringa_debian_changelog(changelog_text "${STRINGA_MAINTAINER}" "${note}")
file(WRITE ${debian_dir}/changelog.new "${changelog_text}")
file(COPY_FILE ${debian_dir}/changelog.new ${debian_dir}/changelog ONLY_IF_DIFFERENT)
# Compressed as Debian wants them: at the highest level, with no name or
# time inside, so that every build gives the same bytes.
foreach(file stringa.1 changelog)
  add_custom_command(OUTPUT ${debian_dir}/${file}.gz
                     COMMAND gzip -9 -n -c ${debian_dir}/${file} > ${debian_dir}/${file}.gz
                     DEPENDS ${debian_dir}/${file} VERBATIM)
endforeach()
add_custom_target(debian_documents ALL DEPENDS ${debian_dir}/stringa.1.gz ${debian_dir}/changelog.gz)

# Folders as Debian makes them, whatever the packing user's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS stringa)
install(FILES ${debian_dir}/stringa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${CMAKE_CURRENT_LIST_DIR}/copyright ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(STRINGA_STATIC)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME stringa)
else()
  # A program linked to the shared runtime depends on its packages.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_GENERATOR DEB TGZ)
# The .deb installs under /usr; the tarball holds bin/ and share/ at its
# top. (cpack reads its project configuration again for each generator,
# but keeps what an earlier one set: both cases are set.)
set(STRINGA_CPACK_PER_GENERATOR "if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
endif()
")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${STRINGA_MAINTAINER}") # the .deb's Maintainer
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measures a built-in text and reports in Italian")
# The long description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "stringa measures a short text built into it and prints in Italian,
on two lines, how many characters the text holds and how many times
the lowercase letter a occurs in it. It reads no input and takes no
options.")
