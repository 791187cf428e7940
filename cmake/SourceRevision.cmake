# The commit the build is made from, and its time, for what ships to name:
# STRINGA_COMMIT (empty where no commit can be known) and
# STRINGA_COMMIT_TIME (seconds since 1970), STRINGA_COMMIT_IS_CLEAN: TRUE
# only when the sources are that commit's, STRINGA_COMMIT_IS_GIVEN: TRUE
# for a commit given by -DSTRINGA_COMMIT=<commit> (named as given, and
# never clean: nothing in such sources says which commit they are, or
# when it was made), and STRINGA_FROM_SOURCE_RELEASE, TRUE for the sources
# of a source release. cmake/ReadSourceRevision.cmake says where each
# comes from. From them and project()'s version comes the one version that
# everything the build makes carries, STRINGA_PACKAGE_VERSION: project()'s
# for the release commit's own sources, and one that sorts above the
# release and below the next one for every other build (as
# stringa_package_version says); and STRINGA_COMMITS_SINCE_RELEASE, the
# count in it (0 where it is the release's, or not known), for versions
# made of numbers alone, with STRINGA_COMMITS_ARE_COUNTED (TRUE where the
# count is known). The one time that goes into what ships,
# STRINGA_SOURCE_DATE_EPOCH, is SOURCE_DATE_EPOCH when the builder sets
# one (as Debian's tools do), or else the commit's; where no commit's time
# is known, that of the newest release in CHANGELOG.md.
#
# What decides all this is a dependency of the configuring (a commit or
# checkout, an edit, a file added or removed), so the next build configures
# again. And every build checks the sources again, by their content: where
# they no longer are what configuring named (an edit that kept an older
# time, say), it stops and says to build again, which configures anew.
include(${CMAKE_CURRENT_LIST_DIR}/ReadSourceRevision.cmake)
set(STRINGA_COMMIT "" CACHE STRING
    "The commit that sources without one of their own were taken from (named as given, with no rebuild promise)")
stringa_read_source_revision(${PROJECT_SOURCE_DIR} "$CACHE{STRINGA_COMMIT}" revision)
set(STRINGA_COMMIT "${revision_COMMIT}")
set(STRINGA_COMMIT_TIME "${revision_TIME}")
set(STRINGA_COMMIT_IS_CLEAN ${revision_IS_CLEAN})
set(STRINGA_COMMIT_IS_GIVEN ${revision_IS_GIVEN})
set(STRINGA_FROM_SOURCE_RELEASE ${revision_FROM_SOURCE_RELEASE})
set(STRINGA_OWN_REPOSITORY ${revision_OWN_REPOSITORY})
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${revision_INPUTS})
stringa_package_version(${PROJECT_VERSION} "${revision_COMMIT}" "${revision_SINCE_RELEASE}" ${revision_IS_CLEAN}
                        ${revision_IS_GIVEN} STRINGA_PACKAGE_VERSION)
set(STRINGA_COMMITS_SINCE_RELEASE 0)
set(STRINGA_COMMITS_ARE_COUNTED FALSE)
if(NOT revision_SINCE_RELEASE STREQUAL "")
  set(STRINGA_COMMITS_SINCE_RELEASE ${revision_SINCE_RELEASE})
  set(STRINGA_COMMITS_ARE_COUNTED TRUE)
endif()
message(STATUS "stringa ${STRINGA_PACKAGE_VERSION}")

if(revision_CHANGED)
  list(JOIN revision_CHANGED ", " changed)
  message(STATUS "The sources differ from the source release of commit ${STRINGA_COMMIT} in: ${changed}")
endif()
if(NOT revision_REFUSAL STREQUAL "")
  # A repository that git will not read: what ships names no commit, and
  # the builder is told why, and how to name it.
  message(WARNING "git refuses to read the repository of ${PROJECT_SOURCE_DIR}, so what this build makes names "
                  "no commit:\n${revision_REFUSAL}\nOr configure with -DSTRINGA_COMMIT=<commit> to name it, "
                  "as given: what ships then makes no promise that a rebuild from it gives the same bytes.")
endif()

if(STRINGA_COMMIT_TIME STREQUAL "")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md released REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - [0-9-]+$")
  list(GET released 0 released)
  string(REGEX REPLACE ".* - " "" released "${released}")
  execute_process(COMMAND env LC_ALL=C date -u -d "${released}" +%s OUTPUT_VARIABLE STRINGA_COMMIT_TIME
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(STRINGA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(STRINGA_SOURCE_DATE_EPOCH ${STRINGA_COMMIT_TIME})
endif()

# What configuring named, for every build to check the sources against.
# (Written in the build folder; touched by the check where the sources
# changed, so that the next build configures again.)
set(source_revision_state ${PROJECT_BINARY_DIR}/source_revision.txt)
file(WRITE ${source_revision_state} "${revision_SUMMARY}\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_revision_state})
add_custom_target(source_revision ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DGIVEN=$CACHE{STRINGA_COMMIT}"
          -DSTATE=${source_revision_state} -P ${CMAKE_CURRENT_LIST_DIR}/check_source_revision.cmake
  COMMENT "Checking that the sources are still ${revision_SUMMARY}" VERBATIM)
