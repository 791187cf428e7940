# Checks that the newest released section of CHANGELOG.md is for VERSION,
# the project's version: a release's notes are written before it is packed.
# A section "## Unreleased" may stand first, the changes that wait for the
# next version.
#   cmake -DCHANGELOG=CHANGELOG.md -DVERSION=1.2.3 -P changelog_version.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(CHANGELOG VERSION)

file(STRINGS "${CHANGELOG}" headings REGEX "^## ")
list(REMOVE_ITEM headings "## Unreleased")
list(GET headings 0 newest)
if(NOT newest MATCHES "^## ([^ ]+) - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  failure("its newest heading is '${newest}', not '## <version> - <YYYY-MM-DD>'")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  failure("its newest version is ${CMAKE_MATCH_1}, but the project's (in CMakeLists.txt) is ${VERSION}")
endif()
report_failures("CHANGELOG.md")
