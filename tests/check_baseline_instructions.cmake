# Checks that a 32-bit x86 program runs on an i686 CPU without SSE: of all
# its code, only the SSE2 version of the counting loop (count_matches_sse2,
# called only when the CPU has SSE2) may use SSE or SSE2 instructions. The
# program may be stripped, so its count of such instructions is compared
# with that function's own in the library it was linked from.
#
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DLIBRARY=libstringa_core.a
#         -P check_baseline_instructions.cmake

cmake_minimum_required(VERSION 3.25)

# What compiled code does with SSE and SSE2 uses the xmm registers or the
# SSE control register. (The few that use neither, such as prefetches and
# fences, are left out: objdump also decodes the data in .text, where they
# turn up by chance.)
set(beyond_i686 "xmm|mxcsr")

# Counts the lines of a disassembly with such instructions; with `function`
# given, only those within the functions whose names contain it.
function(count_beyond_i686 file function out)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
                  OUTPUT_VARIABLE disassembly COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" lines "${disassembly}")
  set(count 0)
  set(inside TRUE)
  foreach(line IN LISTS lines)
    if(function AND line MATCHES "^[0-9a-f]+ <(.*)>:$")
      string(FIND "${CMAKE_MATCH_1}" "${function}" at)
      if(at EQUAL -1)
        set(inside FALSE)
      else()
        set(inside TRUE)
      endif()
    elseif(inside AND line MATCHES "^ *[0-9a-f]+:" AND line MATCHES "${beyond_i686}")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

count_beyond_i686("${PROGRAM}" "" in_program)
count_beyond_i686("${LIBRARY}" count_matches_sse2 in_sse2_version)
count_beyond_i686("${LIBRARY}" "" in_library)

set(failures)
if(in_sse2_version EQUAL 0)
  list(APPEND failures "count_matches_sse2 in ${LIBRARY} uses no SSE2: is it compiled for SSE2?")
endif()
if(NOT in_library EQUAL in_sse2_version)
  list(APPEND failures "${LIBRARY} has SSE instructions outside count_matches_sse2")
endif()
if(NOT in_program EQUAL in_sse2_version)
  list(APPEND failures
       "${PROGRAM} has ${in_program} lines of SSE instructions, count_matches_sse2 has ${in_sse2_version}")
endif()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${report}")
endif()
