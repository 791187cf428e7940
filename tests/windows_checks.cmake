# The checks of stringa.exe as Windows users get it, each a test named after
# what it checks. Each reads the exe itself: Wine runs much that Windows
# would refuse (a malformed manifest, an import that an older Windows lacks).

set(readme_txt ${PROJECT_BINARY_DIR}/README.txt)

function(stringa_windows_check name script check)
  add_test(NAME windows.${name}
           COMMAND ${CMAKE_COMMAND} -DCHECK=${check} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:stringa>
                   -DREADME=${readme_txt} ${ARGN} -P ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  set_tests_properties(windows.${name} PROPERTIES LABELS "program;windows")
endfunction()

stringa_windows_check(ExeIsA32BitConsoleProgram check_windows_executable.cmake console_pe32)
stringa_windows_check(ExeHeaderNamesTheOldestWindows check_windows_executable.cmake oldest_windows)
stringa_windows_check(ExeIsTerminalServerAware check_windows_executable.cmake dll_characteristic
                      -DFLAG=TERMINAL_SERVICE_AWARE)
stringa_windows_check(ExeAllowsAslr check_windows_executable.cmake dll_characteristic -DFLAG=DYNAMIC_BASE)
stringa_windows_check(ExeAllowsDep check_windows_executable.cmake dll_characteristic -DFLAG=NX_COMPAT)
stringa_windows_check(ExeIsStripped check_windows_executable.cmake stripped)
stringa_windows_check(ExeIsSmall check_windows_executable.cmake size -DMAX_BYTES=1200000)
stringa_windows_check(ExeImportsOnlyKernel32AndMsvcrt check_windows_executable.cmake kernel32_and_msvcrt)
stringa_windows_check(ExeImportsOnlyReviewedKernel32Functions check_windows_executable.cmake kernel32_imports)
stringa_windows_check(ExeImportsOnlyReviewedMsvcrtFunctions check_windows_executable.cmake msvcrt_imports)
stringa_windows_check(ExeImportsOnlyByName check_windows_executable.cmake imports_by_name)
stringa_windows_check(ExeHasNoDelayLoadImports check_windows_executable.cmake no_delay_imports)
stringa_windows_check(ExeNamesOnlyReviewedDlls check_windows_executable.cmake dll_names)

find_program(STRINGA_WRESTOOL wrestool REQUIRED)
find_program(STRINGA_XMLLINT xmllint REQUIRED)
stringa_windows_check(ExeHasAManifestWindowsAccepts check_windows_resources.cmake manifest
                      -DWRESTOOL=${STRINGA_WRESTOOL} -DXMLLINT=${STRINGA_XMLLINT}
                      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/windows.manifest)
stringa_windows_check(ExeHasTheVersionResource check_windows_resources.cmake version
                      -DRC_COMPILER=${CMAKE_RC_COMPILER} -DVERSION=${PROJECT_VERSION}
                      "-DDESCRIPTION=stringa: misura una stringa"
                      "-DCOPYRIGHT=Copyright (c) 2026 The stringa authors. MIT License.")

# No emulator here runs Windows on a CPU without SSE2 or with nothing newer,
# as the linux-i686 presets do for Linux: read the exe's instructions.
stringa_windows_check(ExeRunsWithoutSse check_baseline_instructions.cmake sse_only_in_sse2_version
                      -DLIBRARY=$<TARGET_FILE:stringa_core> -DMAP=${PROJECT_BINARY_DIR}/stringa.map)
stringa_windows_check(Sse2VersionUsesNothingNewerThanSse2 check_baseline_instructions.cmake
                      sse2_version_within_sse2 -DLIBRARY=$<TARGET_FILE:stringa_core>)
stringa_windows_check(ExeUsesNoMmx check_baseline_instructions.cmake no_mmx
                      -DLIBRARY=$<TARGET_FILE:stringa_core> -DMAP=${PROJECT_BINARY_DIR}/stringa.map)

# The texts that ship beside the exe.
stringa_windows_check(NoticesCoverEachLinkedComponent check_windows_texts.cmake notices
                      -DNOTICES=${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
                      -DHEADINGS=${CMAKE_CURRENT_SOURCE_DIR}/windows_notices_headings.txt)
stringa_windows_check(ReadmeTxtFitsIn80Columns check_windows_texts.cmake readme_width
                      -DSOURCE=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in)
