# Checks what a build says of the tree it was made from: a clone of
# SOURCE_DIR's sources is configured, after CHANGE (none; edit: a tracked
# file changed; untracked: a new file under src/), and the text it makes,
# TEXT (README.txt or debian/changelog), must name the commit, marked
# "-modified" and with no rebuild promise where there was a change.
#   cmake -DSOURCE_DIR=dir -DWORK_DIR=dir -DCHANGE=none|edit|untracked -DTEXT=debian/changelog
#         [-DTOOLCHAIN=file] -P names_the_tree.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(SOURCE_DIR WORK_DIR CHANGE TEXT)

file(REMOVE_RECURSE "${WORK_DIR}")
set(clone "${WORK_DIR}/clone")
# The sources as they are now, changes in the index and the tree included,
# as a commit of their own (one that no branch holds), or HEAD unchanged.
execute_process(COMMAND git -C "${SOURCE_DIR}" stash create OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(commit STREQUAL "")
  execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND git clone -q --shared --no-checkout "${SOURCE_DIR}" "${clone}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND git -C "${clone}" checkout -q --detach ${commit} COMMAND_ERROR_IS_FATAL ANY)
if(CHANGE STREQUAL "edit")
  file(APPEND "${clone}/README.md" "\nA planted change.\n")
elseif(CHANGE STREQUAL "untracked")
  file(WRITE "${clone}/src/planted.cpp" "// A planted file.\n")
elseif(NOT CHANGE STREQUAL "none")
  message(FATAL_ERROR "CHANGE must be none, edit or untracked, not '${CHANGE}'")
endif()

set(toolchain)
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${clone}" -B "${WORK_DIR}/build" -G Ninja -DBUILD_TESTING=OFF
                        ${toolchain} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(READ "${WORK_DIR}/build/${TEXT}" text)
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
set(promise "same toolchain, it (comes out byte for byte the same|gives the same bytes)")
if(CHANGE STREQUAL "none")
  if(NOT text MATCHES "commit ${commit}[ .]" OR NOT text MATCHES "${promise}")
    failure("${TEXT} of a clean tree does not name commit ${commit} with the rebuild promise")
  endif()
else()
  if(NOT text MATCHES "commit ${commit}-modified")
    failure("${TEXT} of a tree with a change (${CHANGE}) does not name commit ${commit}-modified")
  endif()
  if(text MATCHES "${promise}")
    failure("${TEXT} of a tree with a change (${CHANGE}) makes the rebuild promise")
  endif()
endif()
report_failures("${TEXT}, as cmake/SourceRevision.cmake and its template make it")
