# Checks the instructions of a 32-bit x86 program built for the i686
# baseline, whose counting loop also exists in a version for SSE2
# (count_matches_sse2, called only when the CPU has SSE2):
#
#   CHECK=sse_only_in_sse2_version   of all the program's code, only that
#       version uses SSE or SSE2, so the program runs on an i686 CPU
#       without SSE;
#   CHECK=sse2_version_within_sse2   that version uses nothing newer than
#       SSE2 (no SSE3, SSSE3, SSE4, AVX...), so it runs on every CPU that
#       has SSE2;
#   CHECK=no_mmx   no code of the program uses an MMX register, which the
#       i686 baseline lacks (and SSE2 code has no need of).
#
#   cmake -DCHECK=... -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DLIBRARY=libstringa_core.a
#         [-DMAP=stringa.map] -P check_baseline_instructions.cmake
#
# The program may be stripped, so the SSE2 version is read in the library
# it was linked from, and the program's count of SSE instructions compared
# with that version's. MAP, the linker's map of a Windows program, tells
# where its code ends: the linker puts the exception tables at the end of
# .text, and decoded as instructions, their bytes now and then look like SSE.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)

# What compiled code does with SSE and SSE2 uses the xmm registers or the
# SSE control register. (The few that use neither, such as prefetches and
# fences, are left out: objdump also decodes the data in .text, where they
# turn up by chance.)
set(sse_operands "%(xmm|mxcsr)")

# Every instruction of SSE and SSE2 that names an xmm register or mxcsr, as
# objdump spells them; MMX instructions count where SSE2 widens them to xmm.
set(sse_and_sse2_mnemonics
    # SSE
    addps addss andnps andps cmpps cmpss comiss cvtpi2ps cvtps2pi cvtsi2ss cvtsi2ssl cvtss2si
    cvttps2pi cvttss2si divps divss ldmxcsr maxps maxss minps minss movaps movhlps movhps movlhps
    movlps movmskps movntps movss movups mulps mulss orps rcpps rcpss rsqrtps rsqrtss shufps sqrtps
    sqrtss stmxcsr subps subss ucomiss unpckhps unpcklps xorps
    # SSE2, floating point
    addpd addsd andnpd andpd cmppd cmpsd comisd cvtdq2pd cvtdq2ps cvtpd2dq cvtpd2pi cvtpd2ps
    cvtpi2pd cvtps2dq cvtps2pd cvtsd2si cvtsd2ss cvtsi2sd cvtsi2sdl cvtss2sd cvttpd2dq cvttpd2pi
    cvttps2dq cvttsd2si divpd divsd maxpd maxsd minpd minsd movapd movhpd movlpd movmskpd movsd
    movupd mulpd mulsd orpd shufpd sqrtpd sqrtsd subpd subsd ucomisd unpckhpd unpcklpd xorpd
    # SSE2, integer
    maskmovdqu movd movdq2q movdqa movdqu movntdq movntpd movq movq2dq packssdw packsswb packuswb
    paddb paddd paddq paddsb paddsw paddusb paddusw paddw pand pandn pavgb pavgw pcmpeqb pcmpeqd
    pcmpeqw pcmpgtb pcmpgtd pcmpgtw pextrw pinsrw pmaddwd pmaxsw pmaxub pminsw pminub pmovmskb
    pmulhuw pmulhw pmullw pmuludq por psadbw pshufd pshufhw pshuflw pslld pslldq psllq psllw psrad
    psraw psrld psrldq psrlq psrlw psubb psubd psubq psubsb psubsw psubusb psubusw psubw punpckhbw
    punpckhdq punpckhqdq punpckhwd punpcklbw punpckldq punpcklqdq punpcklwd pxor)

# Instructions of later extensions that use no xmm register.
set(newer_scalar_mnemonics
    popcnt lzcnt tzcnt andn bextr blsi blsmsk blsr bzhi pdep pext rorx sarx shlx shrx movbe crc32
    adcx adox)

function(disassemble file out)
  set(stop)
  if(file STREQUAL PROGRAM AND MAP)
    file(READ "${MAP}" map)
    if(map MATCHES "\n \\.gcc_except_table[ \t\n]+(0x[0-9a-f]+)")
      set(stop "--stop-address=${CMAKE_MATCH_1}")
    endif()
  endif()
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn ${stop} "${file}"
                  OUTPUT_VARIABLE disassembly COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE ";" "," disassembly "${disassembly}")
  set(${out} "${disassembly}" PARENT_SCOPE)
endfunction()

# The instructions, "mnemonic operands" each, of the functions in `file`
# whose names contain `function`.
function(instructions_of file function out)
  disassemble("${file}" disassembly)
  string(REPLACE "\n" ";" lines "${disassembly}")
  set(found)
  set(inside FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
      string(FIND "${CMAKE_MATCH_1}" "${function}" at)
      if(at EQUAL -1)
        set(inside FALSE)
      else()
        set(inside TRUE)
      endif()
    elseif(inside AND line MATCHES "^ *[0-9a-f]+:[ \t]+(.*)$")
      string(STRIP "${CMAKE_MATCH_1}" instruction)
      list(APPEND found "${instruction}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# How many instructions in all of `file` use SSE.
function(count_sse_in_file file out)
  disassemble("${file}" disassembly)
  string(REGEX MATCHALL "\n *[0-9a-f]+:[^\n]*${sse_operands}" found "${disassembly}")
  list(LENGTH found count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

set(failures)
instructions_of("${LIBRARY}" count_matches_sse2 in_sse2_version)
set(sse_in_sse2_version 0)
foreach(instruction IN LISTS in_sse2_version)
  if(instruction MATCHES "${sse_operands}")
    math(EXPR sse_in_sse2_version "${sse_in_sse2_version} + 1")
  endif()
endforeach()
if(sse_in_sse2_version EQUAL 0)
  list(APPEND failures "count_matches_sse2 in ${LIBRARY} uses no SSE2: is it compiled for SSE2?")
endif()

if(CHECK STREQUAL "sse_only_in_sse2_version")
  count_sse_in_file("${LIBRARY}" sse_in_library)
  count_sse_in_file("${PROGRAM}" sse_in_program)
  if(NOT sse_in_library EQUAL sse_in_sse2_version)
    list(APPEND failures "${LIBRARY} has SSE instructions outside count_matches_sse2")
  endif()
  if(NOT sse_in_program EQUAL sse_in_sse2_version)
    list(APPEND failures "${PROGRAM} has ${sse_in_program} SSE instructions, "
                         "count_matches_sse2 has ${sse_in_sse2_version}")
  endif()
elseif(CHECK STREQUAL "no_mmx")
  disassemble("${PROGRAM}" disassembly)
  string(REGEX MATCHALL "\n *[0-9a-f]+:[^\n]*%mm[0-7]" found "${disassembly}")
  foreach(instruction IN LISTS found)
    string(STRIP "${instruction}" instruction)
    list(APPEND failures "uses an MMX register: '${instruction}'")
  endforeach()
elseif(CHECK STREQUAL "sse2_version_within_sse2")
  foreach(instruction IN LISTS in_sse2_version)
    string(REGEX MATCH "^[a-z0-9]+" mnemonic "${instruction}")
    if(instruction MATCHES "%[yz]mm|%k[0-7]" OR mnemonic IN_LIST newer_scalar_mnemonics
       OR (instruction MATCHES "${sse_operands}" AND NOT mnemonic IN_LIST sse_and_sse2_mnemonics))
      list(APPEND failures "count_matches_sse2 uses '${instruction}', which is not in SSE or SSE2")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "CHECK must be sse_only_in_sse2_version, sse2_version_within_sse2 or no_mmx, "
                      "not '${CHECK}'")
endif()

report_failures("${PROGRAM}")
