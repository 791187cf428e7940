# Checks that, of all the code of PROGRAM, only count_matches_sse2 (the
# version of the counting loop for SSE2, called only when the CPU has it)
# uses SSE or SSE2, so that the program runs on an i686 CPU without SSE.
# No emulator here runs Windows on such a CPU, as the linux-i686 presets do
# for Linux: the check reads the instructions. The program may be
# stripped, so that version is read in LIBRARY, which it was linked from,
# and the program's count of SSE instructions compared with that version's.
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DLIBRARY=libstringa_core.a
#         [-DMAP=stringa.map] -P sse_only_in_sse2_version.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)

sse2_version_instructions(in_sse2_version)
set(sse_in_sse2_version 0)
foreach(instruction IN LISTS in_sse2_version)
  if(instruction MATCHES "${sse_operands}")
    math(EXPR sse_in_sse2_version "${sse_in_sse2_version} + 1")
  endif()
endforeach()
count_sse_in_file("${LIBRARY}" sse_in_library)
count_sse_in_file("${PROGRAM}" sse_in_program)
if(NOT sse_in_library EQUAL sse_in_sse2_version)
  failure("${LIBRARY} has ${sse_in_library} SSE instructions, count_matches_sse2 ${sse_in_sse2_version}")
endif()
if(NOT sse_in_program EQUAL sse_in_sse2_version)
  failure("has ${sse_in_program} SSE instructions, count_matches_sse2 has ${sse_in_sse2_version}")
endif()
report_failures("${PROGRAM}")
