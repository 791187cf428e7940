# The commit the build is made from, and its time, for what ships to name:
# STRINGA_COMMIT and STRINGA_COMMIT_TIME (seconds since 1970), and
# STRINGA_COMMIT_IS_CLEAN: FALSE when files differ from the commit as the
# build is configured, tracked ones changed or new ones that git does not
# ignore, so that the build is not that commit's. The
# one time that goes into what ships, STRINGA_SOURCE_DATE_EPOCH, is the
# commit's, or SOURCE_DATE_EPOCH when the builder sets one.
set(STRINGA_COMMIT_IS_CLEAN FALSE)
execute_process(COMMAND git log -1 --format=%H%n%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_status ERROR_QUIET)
if(git_status EQUAL 0)
  string(REPLACE "\n" ";" revision "${revision}")
  list(GET revision 0 STRINGA_COMMIT)
  list(GET revision 1 STRINGA_COMMIT_TIME)
  execute_process(COMMAND git status --porcelain --untracked-files=all WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE changes RESULT_VARIABLE git_status ERROR_QUIET)
  if(git_status EQUAL 0 AND changes STREQUAL "")
    set(STRINGA_COMMIT_IS_CLEAN TRUE)
  else()
    string(APPEND STRINGA_COMMIT "-modified")
  endif()
  # Configure again after every commit or checkout, which git logs here.
  # (Not after every edit: an edit made after configuring goes unnoticed
  # until the next configure.)
  if(EXISTS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
  endif()
else()
  set(STRINGA_COMMIT "unknown (not built from a git checkout)")
  set(STRINGA_COMMIT_TIME 315532800) # 1980-01-01, the earliest time a zip holds
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(STRINGA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(STRINGA_SOURCE_DATE_EPOCH ${STRINGA_COMMIT_TIME})
endif()
