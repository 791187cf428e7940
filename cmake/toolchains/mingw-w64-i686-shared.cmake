# What every build for 32-bit Windows on x86 shares, whichever compiler the
# toolchain file that includes this one sets: Debian's MinGW-w64 headers and
# libraries and GNU binutils for i686-w64-mingw32, a static runtime, and
# Wine to run the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(mingw_triplet i686-w64-mingw32)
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
find_program(STRINGA_WINE ${STRINGA_EMULATOR})
if(STRINGA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STRINGA_WINE})
endif()
