# Makes WORK_DIR/OUTPUT the folder CONTENT (such as res/schema, or . for
# all) of the npm package PACKAGE (name@version), once its tarball has the
# pinned SHA512; nothing is read from the tarball before that. npm fetches
# the tarball from the registry it is set up with, into WORK_DIR, where it
# stays for the next run; TARBALL, when given (a local copy, from the cache
# variable VARIABLE), is checked instead of fetching. Where npm cannot fetch
# it (no network, a registry out of reach), the test is skipped with one
# line that names the package and VARIABLE; under CI=true that fails
# instead.
#   cmake -DNPM=npm -DPACKAGE=@scope/name@1.2.3 -DSHA512=<hex> -DWORK_DIR=dir -DCONTENT=res/schema
#         -DOUTPUT=schema -DVARIABLE=STRINGA_..._TARBALL [-DTARBALL=file] -P npm_package.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(NPM PACKAGE SHA512 WORK_DIR CONTENT OUTPUT VARIABLE)

file(REMOVE_RECURSE "${WORK_DIR}/${OUTPUT}" "${WORK_DIR}/unpacked")
if(NOT DEFINED TARBALL)
  # npm's name for the tarball: the package's, its scope's @ and / made -.
  string(REGEX REPLACE "^@" "" TARBALL "${PACKAGE}")
  string(REGEX REPLACE "[/@]" "-" TARBALL "${TARBALL}")
  set(TARBALL "${WORK_DIR}/${TARBALL}.tgz")
  if(NOT EXISTS "${TARBALL}")
    file(MAKE_DIRECTORY "${WORK_DIR}")
    # One try, so that a registry out of reach fails here, by npm's
    # message, well within the test's time.
    execute_process(COMMAND env "npm_config_cache=${WORK_DIR}/npm-cache" npm_config_update_notifier=false
                            npm_config_fetch_retries=0 npm_config_fetch_timeout=30000
                            "${NPM}" pack --loglevel=error --pack-destination "${WORK_DIR}" "${PACKAGE}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT EXISTS "${TARBALL}")
      if(NOT "$ENV{CI}" STREQUAL "true")
        string(REGEX MATCH "[^\n]+\n*$" last_line "${output}")
        string(STRIP "${last_line}" last_line)
        message("Skipped: npm could not fetch ${PACKAGE} (${last_line}); give a copy of its tarball "
                "with -D${VARIABLE}=<file> when configuring")
        return()
      endif()
      failure("npm pack ${PACKAGE} failed (${status}), or made no ${TARBALL}:\n${output}")
      report_failures("${PACKAGE}")
    endif()
  endif()
endif()

file(SHA512 "${TARBALL}" actual)
if(NOT actual STREQUAL SHA512)
  failure("${TARBALL} has the SHA512 ${actual},\n  not the pinned ${SHA512}")
  report_failures("${PACKAGE} (pinned in tests/package/CMakeLists.txt)")
endif()
if(CONTENT STREQUAL ".")
  set(folder package)
  file(ARCHIVE_EXTRACT INPUT "${TARBALL}" DESTINATION "${WORK_DIR}/unpacked")
else()
  set(folder package/${CONTENT})
  file(ARCHIVE_EXTRACT INPUT "${TARBALL}" DESTINATION "${WORK_DIR}/unpacked" PATTERNS "${folder}/*")
endif()
file(RENAME "${WORK_DIR}/unpacked/${folder}" "${WORK_DIR}/${OUTPUT}")
file(REMOVE_RECURSE "${WORK_DIR}/unpacked")
report_failures("${PACKAGE}")
