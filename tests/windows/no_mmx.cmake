# Checks that no code of PROGRAM uses an MMX register, which the i686
# baseline lacks (and SSE2 code has no need of).
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe [-DMAP=stringa.map] -P no_mmx.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)

disassemble("${PROGRAM}" disassembly)
string(REGEX MATCHALL "\n *[0-9a-f]+:[^\n]*%mm[0-7]" found "${disassembly}")
foreach(instruction IN LISTS found)
  string(STRIP "${instruction}" instruction)
  failure("uses an MMX register: '${instruction}'")
endforeach()
report_failures("${PROGRAM}")
