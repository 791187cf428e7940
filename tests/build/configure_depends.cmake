# Checks that every file of SOURCE that configuring it reads reruns the
# configuring when it changes, so that after an edit of any of them an
# incremental build gives what a fresh one does: configures SOURCE afresh
# into WORK_DIR (with TOOLCHAIN, where given) under CMake's trace, and holds
# the files it read to build.ninja's list of what reruns it.
#   cmake -DPYTHON=python3 -DCHECKER=configure_reads.py -DSOURCE=dir -DWORK_DIR=dir
#         [-DTOOLCHAIN=file] -P configure_depends.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PYTHON CHECKER SOURCE WORK_DIR)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(toolchain "")
if(TOOLCHAIN)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK_DIR}/build" -G Ninja ${toolchain}
                        -DSTRINGA_BENCHMARKS=ON --trace-expand --trace-format=json-v1
                        "--trace-redirect=${WORK_DIR}/trace.json"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE} failed:\n${output}")
endif()
execute_process(COMMAND "${PYTHON}" "${CHECKER}" "${WORK_DIR}/trace.json" "${WORK_DIR}/build/build.ninja" "${SOURCE}"
                OUTPUT_VARIABLE faults ERROR_VARIABLE faults RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  failure("${faults}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
report_failures("${SOURCE}")
