# Checks that count_matches_sse2, the version of the counting loop for
# SSE2, uses nothing newer than SSE2 (no SSE3, SSSE3, SSE4, AVX...), so that
# it runs on every CPU that has SSE2. It is read in LIBRARY, the library
# the program was linked from.
#   cmake -DOBJDUMP=objdump -DLIBRARY=libstringa_core.a -P sse2_version_within_sse2.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)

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

sse2_version_instructions(in_sse2_version)
foreach(instruction IN LISTS in_sse2_version)
  string(REGEX MATCH "^[a-z0-9]+" mnemonic "${instruction}")
  if(instruction MATCHES "%[yz]mm|%k[0-7]" OR mnemonic IN_LIST newer_scalar_mnemonics
     OR (instruction MATCHES "${sse_operands}" AND NOT mnemonic IN_LIST sse_and_sse2_mnemonics))
    failure("count_matches_sse2 uses '${instruction}', which is not in SSE or SSE2")
  endif()
endforeach()
report_failures("${LIBRARY}")
