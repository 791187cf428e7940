# stringa as a Debian user installs it: a .deb named as Debian
# names its own, and a tarball of the same files, each with its SHA-256
# beside it. The program is the build's own, stripped; beside it go its man
# page, the README, and Debian's copyright file and changelog.

# The Debian architecture of the program built: the host's, as
# dpkg-architecture tells it, for a native build; for a cross build, the
# one its toolchain file names. The tarball is named by the processor.
if(CMAKE_CROSSCOMPILING)
  set(debian_architecture "${STRINGA_DEBIAN_ARCHITECTURE}")
  set(processor ${CMAKE_SYSTEM_PROCESSOR})
else()
  execute_process(COMMAND dpkg-architecture -qDEB_HOST_ARCH OUTPUT_VARIABLE debian_architecture
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-architecture -qDEB_HOST_GNU_CPU OUTPUT_VARIABLE processor
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(debian_architecture STREQUAL "")
  message(FATAL_ERROR "The toolchain file ${CMAKE_TOOLCHAIN_FILE} names no Debian architecture: "
                      "set STRINGA_DEBIAN_ARCHITECTURE there")
endif()
set(CPACK_SYSTEM_NAME linux-${processor})

# The target's GNU strip, whatever the compiler: LLVM's fails on a static
# glibc program; and its GNU objcopy, with which the tests plant a section
# in a copy of the program.
if(CMAKE_CXX_COMPILER_TARGET)
  set(gnu_prefix ${CMAKE_CXX_COMPILER_TARGET}-)
elseif(CMAKE_LIBRARY_ARCHITECTURE)
  set(gnu_prefix ${CMAKE_LIBRARY_ARCHITECTURE}-)
endif()
foreach(tool strip objcopy)
  string(TOUPPER ${tool} variable)
  find_program(STRINGA_GNU_${variable} NAMES ${gnu_prefix}${tool} ${tool} NO_CACHE REQUIRED)
  execute_process(COMMAND ${STRINGA_GNU_${variable}} --version OUTPUT_VARIABLE version ERROR_QUIET)
  if(NOT version MATCHES "^GNU ")
    message(FATAL_ERROR "${STRINGA_GNU_${variable}} is not GNU ${tool}: install the target's GNU binutils")
  endif()
  set(CMAKE_${variable} ${STRINGA_GNU_${variable}} CACHE FILEPATH "The target's GNU ${tool}" FORCE)
endforeach()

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
# The changelog is CHANGELOG.md's (with an entry of the build's version
# above the release's, between releases), with the commit it was built from, and
# only for a build of that commit (not one given by -DSTRINGA_COMMIT), the
# promise that a rebuild gives the same bytes.
include(cmake/Changelog.cmake)
if(STRINGA_COMMIT STREQUAL "")
  set(note "Built from sources that name no commit of stringa's.")
elseif(STRINGA_COMMIT_IS_CLEAN)
  set(note "Built from commit ${STRINGA_COMMIT}.
    Rebuilt from it with the same toolchain, it gives the same bytes.")
elseif(STRINGA_COMMIT_IS_GIVEN)
  set(note "Built from sources given as those of commit
    ${STRINGA_COMMIT}, which were not checked against
    it: no rebuild from that commit is promised to give the same bytes.")
else()
  set(note "Built from commit ${STRINGA_COMMIT},
    with changes that were not committed: no rebuild from that commit
    gives the same bytes.")
endif()
stringa_debian_changelog(changelog_text "${STRINGA_MAINTAINER}" "${note}" ${STRINGA_PACKAGE_VERSION}
                         ${STRINGA_SOURCE_DATE_EPOCH})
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
install(FILES README.md ${debian_dir}/copyright ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A static program names the Debian sources of what it links in, in
# Built-Using, so that their security updates find it, and in its copyright
# file, with where their sources are: the source package and version of the
# packages that hold libc.a and libstdc++.a for this compiler.
include(cmake/LinkedComponents.cmake)
set(STRINGA_BUILT_USING "")
set(STRINGA_COPYRIGHT_LICENSE "MIT")
set(STRINGA_COPYRIGHT_COMMENT " The program, bin/stringa (/usr/bin/stringa once the .deb is installed),
 is stringa's own code, under the MIT licence.")
set(STRINGA_COPYRIGHT_STATIC_LICENSES "")
if(STRINGA_STATIC)
  separate_arguments(compiler_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
  if(CMAKE_CXX_COMPILER_TARGET)
    list(APPEND compiler_flags --target=${CMAKE_CXX_COMPILER_TARGET})
  endif()
  foreach(library libc.a libstdc++.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${compiler_flags} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    stringa_debian_package_of("${path}" owner)
    if(owner_source STREQUAL "")
      message(FATAL_ERROR "No Debian package holds ${path} (${library}), so Built-Using cannot name its source")
    endif()
    set(source_${library} ${owner_source})
    set(version_${library} ${owner_source_version})
    list(APPEND STRINGA_BUILT_USING "${source_${library}} (= ${version_${library}})")
  endforeach()
  list(REMOVE_DUPLICATES STRINGA_BUILT_USING)
  list(JOIN STRINGA_BUILT_USING ", " STRINGA_BUILT_USING)
  # What the link map alone can tell (soft-fp's part) is filled in once the
  # program is linked, by copyright_of_the_link.cmake.
  set(STRINGA_COPYRIGHT_LICENSE
      "MIT and LGPL-2.1+ and GPL-3+ with GCC-3.1 exception and GPL-2+ with GCC-2.0 exception@STRINGA_SOFT_FP_LICENSE@")
  set(STRINGA_COPYRIGHT_COMMENT " The program, bin/stringa (/usr/bin/stringa once the .deb is installed),
 is linked statically: besides stringa's own code, under the MIT licence,
 it holds parts of
 .
  - the GNU C Library, under LGPL-2.1+, from the Debian source package
    ${source_libc.a} ${version_libc.a};
  - GCC's runtime libraries (libstdc++ and libgcc), under GPL-3+ with the
    GCC Runtime Library Exception 3.1, from the Debian source package
    ${source_libstdc++.a} ${version_libstdc++.a}, and in them, the C++
    demangler of libiberty (cp-demangle.o), under GPL-2+ with the linking
    exception of its file (GCC-2.0), from the same source package.@STRINGA_SOFT_FP_COMMENT@
 .
 Their copyright holders are listed in the copyright files of the
 packages built from them (on Debian, /usr/share/doc/libc6/copyright and
 /usr/share/doc/libstdc++6/copyright). Their complete sources are those
 source packages at those versions: on Debian, apt-get source
 ${source_libc.a}=${version_libc.a} and
 ${source_libstdc++.a}=${version_libstdc++.a} fetch them while the archive
 holds them, and Debian's snapshot archive keeps every version. stringa's
 own sources, from which the program can be linked again with a changed
 library, are under the MIT licence. The tarball holds the complete texts
 of the GPL versions 3 and 2 and the LGPL version 2.1 beside this file, in
 GPL-3, GPL-2 and LGPL-2.1.")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/static_licences)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/static_licences STRINGA_COPYRIGHT_STATIC_LICENSES)
  string(APPEND STRINGA_COPYRIGHT_STATIC_LICENSES "@STRINGA_SOFT_FP_TEXT@")
  set(CPACK_STRINGA_LICENCE_TEXTS /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/GPL-2
                                  /usr/share/common-licenses/LGPL-2.1)
  # Only Debian's tools read the lintian override: the .deb alone holds
  # it (cmake/repack_packages.cmake puts it in), not an install.
  set(CPACK_STRINGA_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides)
else()
  # A program linked to the shared runtime depends on its packages.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${debian_dir}/copyright.configured @ONLY)
# The components that the bill of materials names, read from the link map.
set(STRINGA_LINKED_COMPONENTS ${CMAKE_CURRENT_LIST_DIR}/linked_components.txt)
add_custom_command(OUTPUT ${debian_dir}/copyright
                   COMMAND ${CMAKE_COMMAND} -DCONFIGURED=${debian_dir}/copyright.configured -DOUT=${debian_dir}/copyright
                           -DMAP=${PROJECT_BINARY_DIR}/stringa.map -DCOMPONENTS=${STRINGA_LINKED_COMPONENTS}
                           -DSOFT_FP_LICENCE=${CMAKE_CURRENT_LIST_DIR}/soft_fp_licence
                           -P ${CMAKE_CURRENT_LIST_DIR}/copyright_of_the_link.cmake
                   DEPENDS stringa ${debian_dir}/copyright.configured ${STRINGA_LINKED_COMPONENTS}
                           ${CMAKE_CURRENT_LIST_DIR}/soft_fp_licence ${CMAKE_CURRENT_LIST_DIR}/copyright_of_the_link.cmake
                   VERBATIM)
add_custom_target(debian_copyright ALL DEPENDS ${debian_dir}/copyright)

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
# cmake/repack_packages.cmake strips the program, with the target's GNU strip.
set(CPACK_STRIP_FILES OFF)
find_program(STRINGA_DPKG_DEB dpkg-deb REQUIRED)
set(CPACK_STRINGA_DPKG_DEB ${STRINGA_DPKG_DEB})
set(CPACK_STRINGA_STRIP ${CMAKE_STRIP})
set(CPACK_STRINGA_DEBIAN_ARCHITECTURE ${debian_architecture})
set(CPACK_STRINGA_BUILT_USING "${STRINGA_BUILT_USING}")
set(CPACK_PACKAGE_CONTACT "${STRINGA_MAINTAINER}") # the .deb's Maintainer
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measures a built-in text and reports in Italian")
# The long description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "stringa measures a short text built into it and prints in Italian,
on two lines, how many characters the text holds and how many times
the lowercase letter a occurs in it.
${STRINGA_INPUT_CLAIM}")
