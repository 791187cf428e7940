# Checks, at every build, that the sources are still what configuring
# named (STATE, which cmake/SourceRevision.cmake writes); where they are
# not, touches STATE, which makes the next build configure again, and
# stops this one, saying so.
#   cmake -DSOURCE_DIR=dir -DGIVEN=<commit or nothing> -DSTATE=file -P check_source_revision.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReadSourceRevision.cmake)
stringa_read_source_revision("${SOURCE_DIR}" "${GIVEN}" revision)
file(STRINGS "${STATE}" named)
if(NOT named STREQUAL revision_SUMMARY)
  file(TOUCH "${STATE}")
  message(FATAL_ERROR "The sources in ${SOURCE_DIR} changed after this build was configured: they are now "
                      "${revision_SUMMARY}, but what the build makes would name ${named}. Build again: that "
                      "configures it anew, to name them.")
endif()
