# What cpack makes: a package with its SHA-256 beside it, the same bytes
# whenever and wherever it is made from the same sources and toolchain.

set(CPACK_PACKAGE_CHECKSUM SHA256)
# Every package's name and version (and the bill's) are the build's
# version, which is project()'s only for a release commit.
set(CPACK_PACKAGE_VERSION ${STRINGA_PACKAGE_VERSION})

# Every entry gets one fixed time, STRINGA_SOURCE_DATE_EPOCH. cpack reads
# the file below before packing; zip entries also carry the time as local
# time, so it packs in UTC, whatever the machine's time zone.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY CONTENT
  "set(ENV{SOURCE_DATE_EPOCH} @STRINGA_SOURCE_DATE_EPOCH@)\nset(ENV{TZ} UTC)\n@STRINGA_CPACK_PER_GENERATOR@")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
# Not every generator sets its entries' modes and times as a user would
# want them (the DEB one keeps the files' own): the files to be packed
# get them before any generator reads them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/prepare_package_entries.cmake)
set(CPACK_STRINGA_SOURCE_DATE_EPOCH ${STRINGA_SOURCE_DATE_EPOCH})
# Each package made anew, its entries in name order (and more, for Linux),
# with its bill of materials beside it.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack_packages.cmake)
set(CPACK_STRINGA_LICENCE MIT)
set(CPACK_STRINGA_COMMIT ${STRINGA_COMMIT})
# Debian's own Python writes the bill (cmake/write_bill.py).
find_program(STRINGA_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(CPACK_STRINGA_PYTHON ${STRINGA_DEBIAN_PYTHON})
set(CPACK_STRINGA_BILL_MAP ${PROJECT_BINARY_DIR}/stringa.map)
set(CPACK_STRINGA_BILL_COMPONENTS ${STRINGA_LINKED_COMPONENTS})
include(${CMAKE_CURRENT_LIST_DIR}/BuildTools.cmake)
stringa_build_tools(CPACK_STRINGA_BILL_TOOLS)

include(CPack)

# The source release, stringa-<version>.tar.gz with its SHA-256, made from
# the commit (HEAD) by git archive, which writes the commit into
# cmake/source_commit.txt for a build from it to name, with the count of
# commits since the release and the SHA-256 of each of its files beside
# them; <version> is the commit's, as a clean build of it has it:
#   cmake --build build/release --target source_release
# (Not from a source release, even one committed into a repository: its
# commit is not that repository's.)
if(STRINGA_OWN_REPOSITORY AND NOT STRINGA_FROM_SOURCE_RELEASE)
  add_custom_target(source_release
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${PROJECT_BINARY_DIR}/source
            -P ${PROJECT_SOURCE_DIR}/cmake/make_source_release.cmake
    COMMENT "Making the source release of HEAD in ${PROJECT_BINARY_DIR}/source" VERBATIM)
endif()
