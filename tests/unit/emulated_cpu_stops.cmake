# Checks that the emulated CPU of the test preset stops a program with an
# instruction it lacks: the command in COMMAND_FILE runs a program with one
# SSE2 instruction. Where the preset's CPU has no SSE
# (STRINGA_TEST_CPU_HAS_SSE=0), the run must end by SIGILL. Where it has
# SSE, qemu-i386 runs SSE2 instructions whatever the CPU model says of
# SSE2, so only the run without SSE can prove that the baseline code has
# no SSE2 instruction: there the program must run, and a qemu that stops it
# fails this check, to say that the proof can be had there too.
#   cmake -DCOMMAND_FILE=file -P emulated_cpu_stops.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
given_command(command)
if(NOT DEFINED ENV{STRINGA_TEST_CPU_HAS_SSE})
  message(FATAL_ERROR "STRINGA_TEST_CPU_HAS_SSE is not set: run this with a linux-i686 test preset")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if("$ENV{STRINGA_TEST_CPU_HAS_SSE}" STREQUAL "0")
  if(status EQUAL 0 OR NOT output MATCHES "Illegal instruction")
    failure("the emulated CPU without SSE ($ENV{QEMU_CPU}) ran an SSE2 instruction: status '${status}', ${output}")
  endif()
elseif(NOT status EQUAL 0)
  failure("the emulated CPU with SSE ($ENV{QEMU_CPU}) stopped an SSE2 instruction (status '${status}'): "
          "qemu now proves SSE2's absence there too; say so in CONTRIBUTING.md")
endif()
report_failures("the emulated CPU")
