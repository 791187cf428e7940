# Checks that stringa.exe is what Windows users need: a stripped 32-bit x86
# (PE32) console program whose header names the oldest Windows it supports,
# and which imports nothing that that Windows lacks and no DLL that Windows
# does not have itself.
#
#   cmake -DOBJDUMP=objdump -DCOMPILER=c++ -DWINDOWS_VERSION=6.0 -DPROGRAM=stringa.exe
#         -DWORK_DIR=dir -P check_windows_executable.cmake
#
# A KERNEL32 import exists on that Windows when the MinGW-w64 headers declare
# it with _WIN32_WINNT set to that version. msvcrt.dll's exports are in no
# header, so the ones the runtime may use are listed below.

cmake_minimum_required(VERSION 3.25)

# Each of these is exported by the msvcrt.dll of Windows XP and every later
# Windows. An import outside the list fails the check until someone has made
# sure that the oldest supported Windows has it too, and added it here.
set(msvcrt_exports
    __getmainargs __initenv __mb_cur_max __p__acmdln __p__commode __p__fmode __set_app_type
    __setusermatherr _amsg_exit _beginthreadex _cexit _endthreadex _errno _filelengthi64 _fileno
    _fstat64 _initterm _iob _lseeki64 _onexit _setjmp3 _ultoa _wfopen abort atoi calloc exit fclose
    fflush fgetpos fopen fprintf fputc fputs fread free fsetpos fwrite getc getwc iswctype localeconv
    malloc memchr memcmp memcpy memmove memset printf putc putwc realloc setlocale setvbuf signal
    strchr strcmp strcoll strerror strftime strlen strncmp strxfrm towlower towupper ungetc ungetwc
    vfprintf wcscoll wcsftime wcslen wcsxfrm longjmp _write _strdup _read _fdopen _close)
set(max_bytes 1200000)

set(failures)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "file format pei-i386")
  list(APPEND failures "not a PE32 executable for i386")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0+3[ \t]+\\(Windows CUI\\)")
  list(APPEND failures "not a console (CUI) program")
endif()

# The oldest Windows, as the loader reads it from the header.
string(REPLACE "." ";" version_parts "${WINDOWS_VERSION}")
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
foreach(field OSystem Subsystem)
  string(REGEX MATCH "Major${field}Version[ \t]+([0-9]+)" _ "${headers}")
  set(found_major "${CMAKE_MATCH_1}")
  string(REGEX MATCH "Minor${field}Version[ \t]+([0-9]+)" _ "${headers}")
  if(NOT "${found_major}.${CMAKE_MATCH_1}" STREQUAL "${major}.${minor}")
    list(APPEND failures "${field} version is ${found_major}.${CMAKE_MATCH_1}, not ${WINDOWS_VERSION}")
  endif()
endforeach()

# Stripped when linked, and small.
execute_process(COMMAND "${OBJDUMP}" -h "${PROGRAM}" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "\\.debug_")
  list(APPEND failures "has debugging sections")
endif()
if(NOT headers MATCHES "symbols stripped")
  list(APPEND failures "has a symbol table")
endif()
file(SIZE "${PROGRAM}" bytes)
if(bytes GREATER max_bytes)
  list(APPEND failures "is ${bytes} bytes, more than ${max_bytes}")
endif()

# The imports, DLL by DLL: "DLL Name: X" starts a DLL's list, and each of
# its functions follows on a line of hint-table address, hint and name.
string(REPLACE "\n" ";" lines "${headers}")
set(dll "")
set(kernel32_imports)
set(dlls)
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    list(APPEND dlls "${dll}")
  elseif(dll AND line MATCHES "^\t[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)$")
    if(dll STREQUAL "kernel32.dll")
      list(APPEND kernel32_imports "${CMAKE_MATCH_1}")
    elseif(dll STREQUAL "msvcrt.dll" AND NOT CMAKE_MATCH_1 IN_LIST msvcrt_exports)
      list(APPEND failures "imports ${CMAKE_MATCH_1} from msvcrt.dll, which is not known to be in "
                           "the msvcrt.dll of Windows ${WINDOWS_VERSION}")
    endif()
  elseif(line MATCHES "^[^\t ]")
    set(dll "") # past the import tables
  endif()
endforeach()
foreach(found IN LISTS dlls)
  if(NOT found MATCHES "^(kernel32|msvcrt)\\.dll$")
    list(APPEND failures "imports ${found}, which is not one of Windows' own DLLs")
  endif()
endforeach()
if(NOT kernel32_imports)
  list(APPEND failures "no KERNEL32 import found in the headers")
endif()

# Every KERNEL32 import must be declared for that Windows: compile a use of
# each one with _WIN32_WINNT set to it.
math(EXPR winnt "(${major} << 8) | ${minor}" OUTPUT_FORMAT HEXADECIMAL)
set(probe "#define _WIN32_WINNT ${winnt}\n#include <windows.h>\n")
foreach(function IN LISTS kernel32_imports)
  string(APPEND probe "auto* const use_${function} = &${function};\n")
endforeach()
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/kernel32_imports.cpp" "${probe}")
execute_process(COMMAND "${COMPILER}" -fsyntax-only "${WORK_DIR}/kernel32_imports.cpp"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  list(APPEND failures "imports from KERNEL32 what Windows ${WINDOWS_VERSION} lacks:\n${errors}")
endif()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${PROGRAM}:\n${report}")
endif()
