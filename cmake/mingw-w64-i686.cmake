# Cross build for 32-bit Windows on x86 with MinGW-w64 (Debian's
# g++-mingw-w64-i686). The posix-threads compilers are used because
# GoogleTest needs std::mutex, which the win32-threads ones lack.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(mingw_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable carries its C++, GCC and thread runtimes, so that it runs
# on a bare Windows (and under Wine) with no MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests run the Windows executables under Wine, quietly, in a Wine prefix of
# the build's own.
find_program(STRINGA_WINE wine)
if(STRINGA_WINE)
  set(STRINGA_WINE_ENVIRONMENT WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${STRINGA_WINE_ENVIRONMENT} ${STRINGA_WINE})
endif()
