# Makes the source release of the commit checked out in SOURCE_DIR (HEAD):
# OUT_DIR/stringa-<version>.tar.gz, its files as `git archive` gives them
# (which writes the commit into cmake/source_commit.txt), and beside them
# cmake/commits_since_release.txt, the count of commits since the release
# commit, which git archive cannot write, and cmake/source_files.sha256,
# the SHA-256 of each file (the count's too), by which a build from the
# release tells whether its tree is still the release's; then its .sha256.
# <version> is the commit's, as a clean build of it names itself
# (stringa_package_version), or NAME where given. Its bytes depend on the
# commit alone (and git's tar writer).
#   cmake -DSOURCE_DIR=dir [-DNAME=version] -DOUT_DIR=dir -P make_source_release.cmake
cmake_minimum_required(VERSION 3.25)
foreach(value SOURCE_DIR OUT_DIR)
  if(NOT DEFINED ${value})
    message(FATAL_ERROR "make_source_release.cmake needs -D${value}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/ReadSourceRevision.cmake)

execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
stringa_commits_since_release(${SOURCE_DIR} ${commit} since_release)
if(since_release STREQUAL "")
  message(FATAL_ERROR "The history of ${SOURCE_DIR} does not reach the commit that set project()'s version "
                      "(a shallow clone?), so the source release cannot record how far after it HEAD is")
endif()
if(DEFINED NAME)
  set(version ${NAME})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} show HEAD:CMakeLists.txt OUTPUT_VARIABLE project
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "\nproject\\(stringa VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" project "${project}")
  stringa_package_version(${CMAKE_MATCH_1} ${commit} ${since_release} TRUE FALSE version)
endif()

set(name stringa-${version})
set(work ${OUT_DIR}/${name}.work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND git -C ${SOURCE_DIR} archive --format=tar -o ${work}/files.tar HEAD COMMAND_ERROR_IS_FATAL ANY)
file(ARCHIVE_EXTRACT INPUT ${work}/files.tar DESTINATION ${work}/tree)
file(WRITE ${work}/tree/cmake/commits_since_release.txt "${since_release}\n")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work}/tree ${work}/tree/*)
list(SORT files)
set(listing "")
foreach(file IN LISTS files)
  file(SHA256 ${work}/tree/${file} hash)
  string(APPEND listing "${hash}  ${file}\n")
endforeach()
file(WRITE ${work}/source_files.sha256 "${listing}")
execute_process(COMMAND git -C ${SOURCE_DIR} archive --format=tar --prefix=${name}/cmake/
                        --add-file=${work}/source_files.sha256 --add-file=${work}/tree/cmake/commits_since_release.txt
                        --prefix=${name}/ HEAD
                COMMAND gzip -9 -n OUTPUT_FILE ${OUT_DIR}/${name}.tar.gz COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${OUT_DIR}/${name}.tar.gz hash)
file(WRITE ${OUT_DIR}/${name}.tar.gz.sha256 "${hash}  ${name}.tar.gz\n")
file(REMOVE_RECURSE ${work})
