# Checks one thing of stringa.exe that Windows users rely on, read from the
# exe itself (Wine runs much that Windows would refuse):
#
#   CHECK=console_pe32         a 32-bit x86 (PE32) console program;
#   CHECK=oldest_windows       its header names the oldest Windows that
#                              README.txt names, as Windows' loader reads it;
#   CHECK=dll_characteristic   its header's DllCharacteristics hold FLAG:
#                              TERMINAL_SERVICE_AWARE, as Microsoft's tools
#                              set for console programs, DYNAMIC_BASE (ASLR)
#                              or NX_COMPAT (DEP);
#   CHECK=stripped             it has no symbols or debugging sections;
#   CHECK=size                 it is at most MAX_BYTES long;
#   CHECK=kernel32_and_msvcrt  it imports from KERNEL32.dll and msvcrt.dll
#                              only, whose imports the lists below review;
#   CHECK=kernel32_imports     each KERNEL32.dll import is on the reviewed list;
#   CHECK=msvcrt_imports       each msvcrt.dll import is on the reviewed list;
#   CHECK=imports_by_name      every import is by name (one by ordinal would
#                              escape the lists above);
#   CHECK=no_delay_imports     it has no delay-load import directory, which
#                              the import tables that the lists review do
#                              not show;
#   CHECK=dll_names            every DLL that it names anywhere (to load at
#                              run time, or in the delay-load tables that
#                              MinGW's dlltool makes and no directory shows)
#                              is one reviewed for the oldest Windows.
#
#   cmake -DCHECK=... -DOBJDUMP=objdump -DPROGRAM=stringa.exe -DREADME=README.txt
#         [-DMAX_BYTES=n] [-DFLAG=name] -P check_windows_executable.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)

# The functions the exe may import, each known to be in Windows XP SP3 and
# every later Windows. An import outside these lists fails until someone has
# checked it the same way and added it.
set(imports_reviewed_for 5.1) # Windows XP SP3
# Each looked up in Microsoft's API reference, whose "minimum supported
# client" for each is Windows XP or Windows 2000.
set(kernel32_reviewed
    CloseHandle CreateSemaphoreW DeleteCriticalSection EnterCriticalSection FormatMessageA
    FreeLibrary GetCurrentThreadId GetLastError GetModuleHandleA GetModuleHandleW GetProcAddress
    GetStartupInfoA InitializeCriticalSection IsDBCSLeadByteEx LeaveCriticalSection LoadLibraryA
    LoadLibraryW LocalFree MultiByteToWideChar ReleaseSemaphore SetLastError
    SetUnhandledExceptionFilter Sleep TlsAlloc TlsFree TlsGetValue TlsSetValue VirtualProtect
    VirtualQuery WaitForSingleObject WideCharToMultiByte)
# msvcrt.dll's exports are in no reference of Microsoft's; these are
# exported by the msvcrt.dll of Windows XP.
set(msvcrt_reviewed
    __getmainargs __initenv __mb_cur_max __p__acmdln __p__commode __p__fmode __set_app_type
    __setusermatherr _amsg_exit _cexit _close _errno _fdopen _filelengthi64 _fileno _fstat64
    _initterm _iob _lseeki64 _onexit _read _wfopen _write abort atoi calloc exit fclose fflush
    fgetpos fopen fprintf fputc fputs fread free fsetpos fwrite getc getwc iswctype localeconv
    malloc memchr memcmp memcpy memmove memset putc putwc realloc setlocale setvbuf signal strchr
    strcmp strcoll strerror strftime strlen strncmp strxfrm towlower towupper ungetc ungetwc
    vfprintf wcscoll wcsftime wcslen wcsxfrm)

# Windows by the name README.txt gives it, and its version in the header.
set(windows_names "Windows XP SP3" "Windows Vista" "Windows 7" "Windows 8" "Windows 8.1" "Windows 10")
set(windows_versions 5.1 6.0 6.1 6.2 6.3 10.0)

set(failures)
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

# The version of the oldest Windows that README.txt names.
function(readme_windows_version out)
  readme_windows("${README}" claim name)
  list(FIND windows_names "${name}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "${README} names '${name}', which is none of: ${windows_names}")
  endif()
  list(GET windows_versions ${index} version)
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# Reads the import tables, where "DLL Name: X" starts a DLL's list, a
# "vma:" heading follows, and each import by name is a line of hint-table
# address, hint and name, up to a blank line. Sets `out_imports` to
# "dll/function" for each import by name (the DLL in lower case), and
# `out_others` to "dll: line" for every other line of a list (an import by
# ordinal, which names no function).
function(read_imports out_imports out_others)
  string(REPLACE "\n" ";" lines "${headers}")
  set(dll "")
  set(imports)
  set(others)
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
    elseif(dll AND line MATCHES "^[ \t]*$")
      set(dll "")
    elseif(dll AND line MATCHES "^\t[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)$")
      list(APPEND imports "${dll}/${CMAKE_MATCH_1}")
    elseif(dll AND NOT line MATCHES "^\tvma: ")
      list(APPEND others "${dll}: ${line}")
    endif()
  endforeach()
  set(${out_imports} "${imports}" PARENT_SCOPE)
  set(${out_others} "${others}" PARENT_SCOPE)
endfunction()

# The functions imported by name from `wanted` (lower case).
function(imports_from wanted out)
  read_imports(imports others)
  set(found)
  foreach(import IN LISTS imports)
    if(import MATCHES "^([^/]+)/(.+)$" AND CMAKE_MATCH_1 STREQUAL wanted)
      list(APPEND found "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(check_reviewed dll reviewed)
  readme_windows_version(claimed)
  if(claimed VERSION_LESS imports_reviewed_for)
    list(APPEND failures "README.txt claims Windows ${claimed}, older than the Windows "
                         "${imports_reviewed_for} that the import lists were reviewed for")
  endif()
  imports_from(${dll} imported)
  if(NOT imported)
    list(APPEND failures "no import from ${dll} found")
  endif()
  foreach(function IN LISTS imported)
    if(NOT function IN_LIST reviewed)
      list(APPEND failures "imports ${function} from ${dll}, which is not on the list reviewed "
                           "for Windows ${imports_reviewed_for}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "console_pe32")
  if(NOT headers MATCHES "file format pei-i386")
    list(APPEND failures "not an executable for 32-bit x86")
  endif()
  if(NOT headers MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
    list(APPEND failures "not a PE32 executable")
  endif()
  if(NOT headers MATCHES "Subsystem[ \t]+0+3[ \t]+\\(Windows CUI\\)")
    list(APPEND failures "not a console (CUI) program")
  endif()
elseif(CHECK STREQUAL "oldest_windows")
  readme_windows_version(expected)
  foreach(field OSystem Subsystem)
    string(REGEX MATCH "Major${field}Version[ \t]+([0-9]+)" _ "${headers}")
    set(found_major "${CMAKE_MATCH_1}")
    string(REGEX MATCH "Minor${field}Version[ \t]+([0-9]+)" _ "${headers}")
    if(NOT "${found_major}.${CMAKE_MATCH_1}" STREQUAL "${expected}")
      list(APPEND failures "header's ${field} version is ${found_major}.${CMAKE_MATCH_1}, "
                           "README.txt says ${expected}")
    endif()
  endforeach()
elseif(CHECK STREQUAL "dll_characteristic")
  if(NOT FLAG MATCHES "^[A-Z_]+$")
    message(FATAL_ERROR "FLAG must name a DllCharacteristics flag, not '${FLAG}'")
  endif()
  if(NOT headers MATCHES "\nDllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${FLAG}\n")
    list(APPEND failures "DllCharacteristics lack ${FLAG}")
  endif()
elseif(CHECK STREQUAL "stripped")
  execute_process(COMMAND "${OBJDUMP}" -h "${PROGRAM}" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(sections MATCHES "\\.debug_")
    list(APPEND failures "has debugging sections")
  endif()
  if(NOT headers MATCHES "symbols stripped")
    list(APPEND failures "has a symbol table")
  endif()
elseif(CHECK STREQUAL "size")
  file(SIZE "${PROGRAM}" bytes)
  if(NOT MAX_BYTES MATCHES "^[0-9]+$")
    message(FATAL_ERROR "MAX_BYTES must be a number of bytes, not '${MAX_BYTES}'")
  elseif(bytes GREATER MAX_BYTES)
    list(APPEND failures "is ${bytes} bytes, more than ${MAX_BYTES}")
  endif()
elseif(CHECK STREQUAL "kernel32_and_msvcrt")
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${headers}")
  foreach(found IN LISTS dlls)
    string(REGEX REPLACE "^DLL Name: " "" dll "${found}")
    string(TOLOWER "${dll}" dll_lower)
    if(NOT dll_lower MATCHES "^(kernel32|msvcrt)\\.dll$")
      list(APPEND failures "imports from ${dll}: only KERNEL32.dll and msvcrt.dll, "
                           "whose imports are reviewed, may be imported from")
    endif()
  endforeach()
elseif(CHECK STREQUAL "imports_by_name")
  read_imports(imports others)
  foreach(other IN LISTS others)
    list(APPEND failures "imports other than by name: '${other}'")
  endforeach()
elseif(CHECK STREQUAL "no_delay_imports")
  if(NOT headers MATCHES "\nEntry d ([0-9a-f]+) ([0-9a-f]+) Delay Import Directory")
    message(FATAL_ERROR "objdump shows no Delay Import Directory entry")
  endif()
  set(address "${CMAKE_MATCH_1}")
  set(size "${CMAKE_MATCH_2}")
  if(NOT address MATCHES "^0+$" OR NOT size MATCHES "^0+$")
    list(APPEND failures "has a Delay Import Directory (at ${address}, 0x${size} bytes)")
  endif()
elseif(CHECK STREQUAL "dll_names")
  # The DLLs that the runtime names: the two it imports from; advapi32.dll,
  # which MinGW-w64's rand_s loads for SystemFunction036 (in Windows XP)
  # where msvcrt.dll has no rand_s of its own; and GCC's own libgcc DLL,
  # which libgcc only asks whether it is loaded already, and does without.
  set(reviewed_dlls kernel32.dll msvcrt.dll advapi32.dll libgcc_s_dw2-1.dll)
  file(STRINGS "${PROGRAM}" ascii_names REGEX "\\.[dD][lL][lL]")
  file(STRINGS "${PROGRAM}" utf16_names REGEX "\\.[dD][lL][lL]" ENCODING UTF-16LE)
  foreach(text IN LISTS ascii_names utf16_names)
    string(TOLOWER "${text}" text)
    string(REGEX MATCHALL "[a-z0-9_.-]+\\.dll" names "${text}")
    foreach(name IN LISTS names)
      set(reviewed FALSE)
      foreach(dll IN LISTS reviewed_dlls)
        string(LENGTH "${name}" name_length)
        string(LENGTH "${dll}" dll_length)
        if(name_length GREATER_EQUAL dll_length)
          math(EXPR start "${name_length} - ${dll_length}")
          string(SUBSTRING "${name}" ${start} -1 tail)
          if(tail STREQUAL dll)
            set(reviewed TRUE)
          endif()
        endif()
      endforeach()
      if(NOT reviewed)
        list(JOIN reviewed_dlls ", " reviewed_shown)
        list(APPEND failures "names ${name}, which is none of the DLLs reviewed: ${reviewed_shown}")
      endif()
    endforeach()
  endforeach()
elseif(CHECK STREQUAL "kernel32_imports")
  check_reviewed(kernel32.dll "${kernel32_reviewed}")
elseif(CHECK STREQUAL "msvcrt_imports")
  check_reviewed(msvcrt.dll "${msvcrt_reviewed}")
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()

report_failures("${PROGRAM}")
