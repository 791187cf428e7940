# Makes the source release of the commit checked out in SOURCE_DIR (HEAD):
# OUT_DIR/stringa-<VERSION>.tar.gz, its files as `git archive` gives them
# (which writes the commit into cmake/source_commit.txt), and beside them
# cmake/source_files.sha256, the SHA-256 of each, by which a build from the
# release tells whether its tree is still the release's; then its .sha256.
# Its bytes depend on the commit alone (and git's tar writer).
#   cmake -DSOURCE_DIR=dir -DVERSION=1.2.3 -DOUT_DIR=dir -P make_source_release.cmake
cmake_minimum_required(VERSION 3.25)
foreach(value SOURCE_DIR VERSION OUT_DIR)
  if(NOT DEFINED ${value})
    message(FATAL_ERROR "make_source_release.cmake needs -D${value}=...")
  endif()
endforeach()

set(name stringa-${VERSION})
set(work ${OUT_DIR}/${name}.work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND git -C ${SOURCE_DIR} archive --format=tar -o ${work}/files.tar HEAD COMMAND_ERROR_IS_FATAL ANY)
file(ARCHIVE_EXTRACT INPUT ${work}/files.tar DESTINATION ${work}/tree)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work}/tree ${work}/tree/*)
list(SORT files)
set(listing "")
foreach(file IN LISTS files)
  file(SHA256 ${work}/tree/${file} hash)
  string(APPEND listing "${hash}  ${file}\n")
endforeach()
file(WRITE ${work}/source_files.sha256 "${listing}")
execute_process(COMMAND git -C ${SOURCE_DIR} archive --format=tar --prefix=${name}/cmake/
                        --add-file=${work}/source_files.sha256 --prefix=${name}/ HEAD
                COMMAND gzip -9 -n OUTPUT_FILE ${OUT_DIR}/${name}.tar.gz COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${OUT_DIR}/${name}.tar.gz hash)
file(WRITE ${OUT_DIR}/${name}.tar.gz.sha256 "${hash}  ${name}.tar.gz\n")
file(REMOVE_RECURSE ${work})
