# Checks that what a build says of its sources follows a change made to
# them after configuring. The sources and their build are those that
# names_the_tree.cmake makes and checks (a clone of SOURCE_DIR's sources,
# its source release, or that release in a packaging repository); then
# CHANGE is made, and after the next build the text it makes, TEXT
# (README.txt or debian/changelog), must name what the sources then are.
# CHANGE is one of
#   commit     in a linked work tree of the clone (git worktree), configured
#              with a change, that change committed: the new commit, with
#              the rebuild promise
#   edit       in the clone, a tracked file changed: <commit>-modified
#   untracked  in the clone, a new file under src/: <commit>-modified
#   hidden     in the clone, a tracked file changed, its time set back to
#              before the configuring: the first build stops and says to
#              build again; the next names <commit>-modified
#   patched    in the source release, unpacked with no .git, one of its
#              files changed: <commit>-modified
#   packaged   in the packaging repository, a commit of a file that is not
#              the release's: the release's commit still, with the rebuild
#              promise, never the packaging repository's
#   repatched  in the packaging repository, a commit that changes one of
#              the release's files: <commit>-modified
# EXPECT (CHANGE where not given) says which of these the text is checked
# for: a known-bad run makes one and expects another's. With STALE, no
# build runs after the change: the text is as configuring left it, as a
# build that misses the change ships it (a known-bad input too).
# BUILD_DIR is the build that runs this check, as names_the_tree.cmake
# takes it.
#   cmake -DSOURCE_DIR=dir -DBUILD_DIR=dir -DWORK_DIR=dir -DCHANGE=edit [-DEXPECT=edit] [-DSTALE=ON]
#         -DTEXT=debian/changelog [-DTOOLCHAIN=file] -P follows_the_tree.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(SOURCE_DIR BUILD_DIR WORK_DIR CHANGE TEXT)
if(NOT EXPECT)
  set(EXPECT ${CHANGE})
endif()
set(git git -c user.name=stringa -c user.email=stringa@example.org -c core.autocrlf=false)
set(subject "cmake/check_source_revision.cmake, after a change to the sources")

if(CHANGE MATCHES "^(commit|edit|untracked|hidden)$")
  set(made none)
elseif(CHANGE STREQUAL "patched")
  set(made archive)
elseif(CHANGE MATCHES "^(packaged|repatched)$")
  set(made packaging)
else()
  message(FATAL_ERROR "CHANGE must be commit, edit, untracked, hidden, patched, packaged or repatched, "
                      "not '${CHANGE}'")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DWORK_DIR=${WORK_DIR}
                        -DCHANGE=${made}
                        -DTEXT=${TEXT} -DTOOLCHAIN=${TOOLCHAIN} -P ${CMAKE_CURRENT_LIST_DIR}/names_the_tree.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE errors ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  failure("names_the_tree.cmake, making the sources (${made}), failed:\n${errors}")
  report_failures("the sources to change")
endif()
set(clone "${WORK_DIR}/clone")
set(build "${WORK_DIR}/build")
execute_process(COMMAND git -C "${clone}" rev-parse HEAD OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

if(CHANGE STREQUAL "commit")
  set(sources "${WORK_DIR}/worktree")
  set(build "${WORK_DIR}/worktree-build")
  execute_process(COMMAND ${git} -C "${clone}" worktree add -q "${sources}" COMMAND_ERROR_IS_FATAL ANY)
  # Changed before the configuring: only the commit comes after it.
  file(APPEND "${sources}/README.md" "\nA planted change, committed after configuring.\n")
  set(toolchain "")
  if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${sources}" -B "${build}" -G Ninja -DBUILD_TESTING=OFF ${toolchain}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    failure("configuring the linked work tree failed:\n${errors}")
    report_failures("${subject}")
  endif()
  execute_process(COMMAND ${git} -C "${sources}" commit -q -am "A commit after configuring" COMMAND_ERROR_IS_FATAL ANY)
  set(configured_commit ${commit})
  execute_process(COMMAND git -C "${sources}" rev-parse HEAD OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
elseif(CHANGE MATCHES "^(edit|untracked|hidden)$")
  if(CHANGE STREQUAL "untracked")
    file(WRITE "${clone}/src/planted.cpp" "// A planted file.\n")
  else()
    file(APPEND "${clone}/README.md" "\nA planted change.\n")
  endif()
  if(CHANGE STREQUAL "hidden")
    # The time of a file that the clone wrote before the configuring.
    execute_process(COMMAND touch -r "${clone}/LICENSE" "${clone}/README.md" COMMAND_ERROR_IS_FATAL ANY)
  endif()
else()
  set(release "${WORK_DIR}/stringa-tested")
  if(CHANGE STREQUAL "packaged")
    file(WRITE "${release}/debian/source/options" "single-debian-patch\n")
  else()
    file(APPEND "${release}/README.md" "\nA distributor's patch.\n")
  endif()
  if(CHANGE MATCHES "^(packaged|repatched)$")
    execute_process(COMMAND ${git} -C "${release}" add -A COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${git} -C "${release}" commit -q -m "Packaged further" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND git -C "${release}" rev-parse HEAD OUTPUT_VARIABLE other_commit
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()

# The builds after the change: the first, and where it stops, one more.
set(stop "changed after this build was configured: .* Build again")
set(stopped FALSE)
if(NOT STALE)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(NOT status EQUAL 0 AND output MATCHES "${stop}")
    set(stopped TRUE)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  if(NOT status EQUAL 0)
    failure("building after the change (${CHANGE}) failed:\n${output}")
    report_failures("${subject}")
  endif()
endif()
if(EXPECT STREQUAL "hidden" AND NOT stopped)
  failure("the first build after a change that kept the file's old time (${CHANGE}) did not stop, saying to "
          "build again")
elseif(NOT EXPECT STREQUAL "hidden" AND stopped)
  failure("the first build after the change (${CHANGE}) stopped, saying to build again, where it should have "
          "configured again by itself")
endif()

file(READ "${build}/${TEXT}" text)
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
set(promise "same toolchain, it (comes out byte for byte the same|gives the same bytes)")
if(EXPECT MATCHES "^(commit|packaged)$")
  if(NOT text MATCHES "commit ${commit}[ .]" OR NOT text MATCHES "${promise}" OR text MATCHES "modified")
    failure("after the change (${CHANGE}), ${TEXT} does not name commit ${commit}, clean, with the rebuild promise")
  endif()
  if(DEFINED configured_commit AND text MATCHES "${configured_commit}")
    failure("after the change (${CHANGE}), ${TEXT} names the commit it was configured at, ${configured_commit}")
  endif()
  if(DEFINED other_commit AND text MATCHES "${other_commit}")
    failure("after the change (${CHANGE}), ${TEXT} names the packaging repository's commit, ${other_commit}")
  endif()
else()
  if(NOT text MATCHES "commit ${commit}-modified")
    failure("after the change (${CHANGE}), ${TEXT} does not name commit ${commit}-modified")
  endif()
  if(text MATCHES "${promise}")
    failure("after the change (${CHANGE}), ${TEXT} makes the rebuild promise")
  endif()
endif()
report_failures("${subject}")
