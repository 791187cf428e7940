# The commit the build is made from, and its time, for what ships to name:
# STRINGA_COMMIT (empty where no commit can be known) and
# STRINGA_COMMIT_TIME (seconds since 1970), and STRINGA_COMMIT_IS_CLEAN:
# TRUE only when the sources are that commit's. The one time that goes into
# what ships, STRINGA_SOURCE_DATE_EPOCH, is SOURCE_DATE_EPOCH when the
# builder sets one (as Debian's tools do), or else the commit's.
#
# The commit comes from, in this order:
# - -DSTRINGA_COMMIT=<commit>, for sources that carry no commit of their
#   own (with SOURCE_DATE_EPOCH for its time);
# - git, where the source folder is the top of its own git work tree (not
#   a folder inside another project's repository): "-modified" and not
#   clean when files differ from the commit as the build is configured,
#   tracked ones changed or new ones that git does not ignore;
# - cmake/source_commit.txt, which `git archive` fills in (export-subst in
#   .gitattributes): the source release's commit and its time.
set(STRINGA_COMMIT "" CACHE STRING "The commit that sources without one of their own were taken from")
set(STRINGA_COMMIT_IS_CLEAN FALSE)
set(STRINGA_COMMIT_TIME 315532800) # 1980-01-01, the earliest time a zip holds

execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status ERROR_QUIET)
set(STRINGA_OWN_REPOSITORY FALSE)
if(git_status EQUAL 0)
  file(REAL_PATH "${git_top}" git_top)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_top)
  if(git_top STREQUAL source_top)
    set(STRINGA_OWN_REPOSITORY TRUE)
  endif()
endif()
file(READ ${CMAKE_CURRENT_LIST_DIR}/source_commit.txt archived)

if(NOT STRINGA_COMMIT STREQUAL "")
  set(STRINGA_COMMIT_IS_CLEAN TRUE)
elseif(STRINGA_OWN_REPOSITORY)
  execute_process(COMMAND git log -1 --format=%H%n%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" revision "${revision}")
  list(GET revision 0 STRINGA_COMMIT)
  list(GET revision 1 STRINGA_COMMIT_TIME)
  execute_process(COMMAND git --no-optional-locks status --porcelain --untracked-files=all
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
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
elseif(archived MATCHES "^commit ([0-9a-f]+) time ([0-9]+)\n")
  set(STRINGA_COMMIT ${CMAKE_MATCH_1})
  set(STRINGA_COMMIT_TIME ${CMAKE_MATCH_2})
  set(STRINGA_COMMIT_IS_CLEAN TRUE)
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(STRINGA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(STRINGA_SOURCE_DATE_EPOCH ${STRINGA_COMMIT_TIME})
endif()
