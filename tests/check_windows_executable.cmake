# Checks that a Windows build is what Windows users need: a 32-bit x86 (PE32)
# console executable that imports nothing but Windows' own DLLs, so that it
# runs with no MinGW runtime DLL beside it.
#
#   cmake -DOBJDUMP=objdump -DPROGRAM=stringa.exe -P check_windows_executable.cmake

cmake_minimum_required(VERSION 3.25)

set(system_dlls kernel32.dll msvcrt.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${status}")
endif()

set(failures)
if(NOT headers MATCHES "file format pei-i386")
  list(APPEND failures "not a PE32 executable for i386")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0+3[ \t]+\\(Windows CUI\\)")
  list(APPEND failures "not a console (CUI) program")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  list(APPEND failures "no imported DLL found in the headers")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower IN_LIST system_dlls)
    list(APPEND failures "imports ${dll}, which is not a Windows system DLL")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${PROGRAM}:\n${report}")
endif()
