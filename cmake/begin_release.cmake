# Makes the sources those of a release: VERSION in project() of
# CMakeLists.txt, and CHANGELOG.md's "## Unreleased" turned into
# "## <VERSION> - <DATE>" (DATE: today, UTC, where not given). Refuses a
# version that is not three numbers above the newest release's, and a
# changelog with nothing under "## Unreleased".
#   cmake -DVERSION=1.2.3 [-DDATE=YYYY-MM-DD] -P cmake/begin_release.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(top ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "VERSION must be three numbers, as -DVERSION=1.2.3, not '${VERSION}'")
endif()
if(NOT DEFINED DATE)
  string(TIMESTAMP DATE "%Y-%m-%d" UTC)
endif()

file(READ ${top}/CMakeLists.txt project)
if(NOT project MATCHES "\nproject\\(stringa VERSION ([0-9.]+)")
  message(FATAL_ERROR "${top}/CMakeLists.txt has no 'project(stringa VERSION <version>'")
endif()
if(NOT VERSION VERSION_GREATER CMAKE_MATCH_1)
  message(FATAL_ERROR "The version ${VERSION} is not above the project's, ${CMAKE_MATCH_1}")
endif()
string(REGEX REPLACE "\nproject\\(stringa VERSION [0-9.]+" "\nproject(stringa VERSION ${VERSION}" project "${project}")

file(READ ${top}/CHANGELOG.md changelog)
if(NOT changelog MATCHES "\n## Unreleased\n\n- ")
  message(FATAL_ERROR "${top}/CHANGELOG.md has no '## Unreleased' section with items to release")
endif()
string(REPLACE "\n## Unreleased\n" "\n## ${VERSION} - ${DATE}\n" changelog "${changelog}")

file(WRITE ${top}/CMakeLists.txt "${project}")
file(WRITE ${top}/CHANGELOG.md "${changelog}")
message(STATUS "stringa ${VERSION} of ${DATE}: CMakeLists.txt and CHANGELOG.md are ready to commit")
