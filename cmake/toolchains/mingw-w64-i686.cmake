# Cross build for 32-bit Windows on x86 with MinGW-w64 (Debian's
# g++-mingw-w64-i686), tested under Wine. The win32-threads compilers are
# used: the posix-threads ones link in winpthreads, which needs a newer
# Windows than the program does, and this program starts no thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(mingw_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-win32)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable carries its C++ and GCC runtimes, so that it runs on a
# bare Windows (and under Wine) with no MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(STRINGA_EMULATOR wine)
# wine32:i386 is a package of a foreign architecture: the gate adds i386 to
# dpkg's architectures where it is missing.
set(STRINGA_TARGET_PACKAGES g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386 icoutils libxml2-utils)

find_program(STRINGA_WINE ${STRINGA_EMULATOR})
if(STRINGA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STRINGA_WINE})
endif()
