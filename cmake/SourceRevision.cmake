# The commit the build is made from, and its time, for what ships to name:
# STRINGA_COMMIT (empty where no commit can be known) and
# STRINGA_COMMIT_TIME (seconds since 1970), and STRINGA_COMMIT_IS_CLEAN:
# TRUE only when the sources are that commit's; STRINGA_FROM_SOURCE_RELEASE,
# TRUE for the sources of a source release. The one time that goes into
# what ships, STRINGA_SOURCE_DATE_EPOCH, is SOURCE_DATE_EPOCH when the
# builder sets one (as Debian's tools do), or else the commit's.
#
# The commit comes from, in this order:
# - -DSTRINGA_COMMIT=<commit>, for sources that carry no commit of their
#   own (with SOURCE_DATE_EPOCH for its time);
# - cmake/source_commit.txt, which `git archive` fills in (export-subst in
#   .gitattributes): the source release's commit and its time, wherever
#   the release is unpacked, a packaging repository of its own included.
#   The source release lists its files with their SHA-256
#   (cmake/source_files.sha256): a tree where one of them differs or is
#   missing is "-modified" and not clean;
# - git, where the source folder is the top of its own git work tree (not
#   a folder inside another project's repository): "-modified" and not
#   clean when files differ from the commit as the build is configured,
#   tracked ones changed or new ones that git does not ignore. Where git
#   refuses the repository (one owned by another user), configuring says
#   why, and no commit is named.
# Where no commit is known, the time is that of the newest release in
# CHANGELOG.md.
set(STRINGA_COMMIT "" CACHE STRING "The commit that sources without one of their own were taken from")
set(STRINGA_COMMIT_IS_CLEAN FALSE)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md released REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - [0-9-]+$")
list(GET released 0 released)
string(REGEX REPLACE ".* - " "" released "${released}")
execute_process(COMMAND env LC_ALL=C date -u -d "${released}" +%s OUTPUT_VARIABLE STRINGA_COMMIT_TIME
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status
                ERROR_VARIABLE git_refusal ERROR_STRIP_TRAILING_WHITESPACE)
set(STRINGA_OWN_REPOSITORY FALSE)
set(STRINGA_FROM_SOURCE_RELEASE FALSE)
if(git_status EQUAL 0)
  file(REAL_PATH "${git_top}" git_top)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_top)
  if(git_top STREQUAL source_top)
    set(STRINGA_OWN_REPOSITORY TRUE)
  endif()
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/source_commit.txt)
file(READ ${CMAKE_CURRENT_LIST_DIR}/source_commit.txt archived)

if(NOT STRINGA_COMMIT STREQUAL "")
  set(STRINGA_COMMIT_IS_CLEAN TRUE)
elseif(archived MATCHES "^commit ([0-9a-f]+) time ([0-9]+)\n")
  set(STRINGA_COMMIT ${CMAKE_MATCH_1})
  set(STRINGA_COMMIT_TIME ${CMAKE_MATCH_2})
  set(STRINGA_COMMIT_IS_CLEAN TRUE)
  set(STRINGA_FROM_SOURCE_RELEASE TRUE)
  set(listed ${CMAKE_CURRENT_LIST_DIR}/source_files.sha256)
  if(EXISTS ${listed})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listed})
    file(STRINGS ${listed} rows)
    set(changed "")
    foreach(row IN LISTS rows)
      if(NOT row MATCHES "^([0-9a-f]+)  (.+)$")
        message(FATAL_ERROR "${listed}: not '<SHA-256>  <file>': ${row}")
      endif()
      set(hash ${CMAKE_MATCH_1})
      set(file ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_2})
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
      if(EXISTS ${file})
        file(SHA256 ${file} actual)
      else()
        set(actual "")
      endif()
      if(NOT actual STREQUAL hash)
        list(APPEND changed ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(changed)
      list(JOIN changed ", " changed)
      message(STATUS "The sources differ from the source release of commit ${STRINGA_COMMIT} in: ${changed}")
      set(STRINGA_COMMIT_IS_CLEAN FALSE)
      string(APPEND STRINGA_COMMIT "-modified")
    endif()
  endif()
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
elseif(NOT git_status EQUAL 0 AND NOT git_refusal MATCHES "not a git repository" AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  # A repository that git will not read: what ships names no commit, and
  # the builder is told why, and how to name it.
  message(WARNING "git refuses to read the repository of ${PROJECT_SOURCE_DIR}, so what this build makes names "
                  "no commit:\n${git_refusal}\nOr configure with -DSTRINGA_COMMIT=<commit> to name it.")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(STRINGA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(STRINGA_SOURCE_DATE_EPOCH ${STRINGA_COMMIT_TIME})
endif()
