# Checks COPYRIGHT as lintian's checks of a machine-readable copyright file
# (DEP-5) read it, which run on a source package only: a source package
# made in WORK_DIR of the project's sources, this copyright file and the
# changelog CHANGELOG, with no error or warning from lintian.
#   cmake -DSOURCE_DIR=dir -DWORK_DIR=dir -DCOPYRIGHT=copyright -DCHANGELOG=changelog
#         -DVERSION=1.2.3 -DLINTIAN=lintian -DDPKG_SOURCE=dpkg-source -DNAME=file -P copyright_dep5.cmake
#
# NAME is the file to mend, as a failure names it.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(SOURCE_DIR WORK_DIR COPYRIGHT CHANGELOG VERSION LINTIAN DPKG_SOURCE NAME)

# The source package is named by the changelog's version: one out of step
# with the project's is CHANGELOG.md's to mend, not the copyright file's.
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^stringa \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  failure("the changelog made from it begins '${first}', but the project's version (in CMakeLists.txt) is "
          "${VERSION}: add a section for ${VERSION}")
  report_failures("CHANGELOG.md")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
set(tree "${WORK_DIR}/stringa-${VERSION}")
file(MAKE_DIRECTORY "${tree}/debian/source")
file(COPY "${SOURCE_DIR}/src" "${SOURCE_DIR}/README.md" "${SOURCE_DIR}/LICENSE" DESTINATION "${tree}")
file(COPY_FILE "${COPYRIGHT}" "${tree}/debian/copyright")
file(COPY_FILE "${CHANGELOG}" "${tree}/debian/changelog")
file(WRITE "${tree}/debian/source/format" "3.0 (native)\n")
file(WRITE "${tree}/debian/control" "Source: stringa
Section: utils
Priority: optional
Maintainer: The stringa authors <stringa@example.org>
Standards-Version: 4.6.2
Build-Depends: debhelper-compat (= 13)
Rules-Requires-Root: no

Package: stringa
Architecture: any
Depends: \${misc:Depends}, \${shlibs:Depends}
Description: measures a built-in text and reports in Italian
 stringa measures a short text built into it and prints in Italian how
 many characters it holds and how many times the letter a occurs in it.
")
file(WRITE "${tree}/debian/rules" "#!/usr/bin/make -f\n%:\n\tdh $@\n")
file(CHMOD "${tree}/debian/rules" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND "${DPKG_SOURCE}" -b "stringa-${VERSION}" WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# By a name relative to its folder, and with its temporary files at an ASCII
# path of the test's own: lintian garbles a path with a letter outside ASCII.
ascii_temporary_folder(temporary)
execute_process(COMMAND env "TMPDIR=${temporary}" "${LINTIAN}" --fail-on error,warning "stringa_${VERSION}.dsc"
                WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE found ERROR_VARIABLE found RESULT_VARIABLE status)
file(REMOVE_RECURSE "${temporary}")
string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" found "${found}")
if(NOT status EQUAL 0 OR found MATCHES "(^|\n)[EW]: ")
  failure("lintian exited with '${status}' on a source package with this copyright file:\n${found}")
endif()
report_failures("${NAME}")
