# The same Windows build with Clang for i686-w64-mingw32 in place of GCC,
# to prove that the exe holds nothing that only GCC's reading of the code
# gives it. It uses what the GCC build uses: MinGW-w64's headers and
# libraries, the C++ library and runtime of Debian's MinGW-w64 GCC (its
# win32-threads folder), and the GNU linker, whose link map the bill and
# the notices read. Clang's default CPU for this target is i686.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686-shared.cmake)

set(STRINGA_TARGET_PACKAGES clang g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386 python3-pefile python3-capstone libxml2-utils)
include(${CMAKE_CURRENT_LIST_DIR}/target_packages.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)
# The GNU linker, by name: Clang would otherwise take whichever ld the
# target's name finds first.

# Clang 14 finds no GCC folder named like Debian's "12-win32": its C++
# headers and runtime libraries are named here. The sysroot keeps the
# host's headers and libraries (/usr/include, /usr/lib) out of the search.
file(GLOB gcc_folders LIST_DIRECTORIES true /usr/lib/gcc/i686-w64-mingw32/*-win32)
list(LENGTH gcc_folders gcc_folder_count)
# (Only configuring needs it: a script reading the preset's facts does not.)
if(NOT gcc_folder_count EQUAL 1 AND NOT CMAKE_SCRIPT_MODE_FILE)
  message(FATAL_ERROR "Expected one GCC folder /usr/lib/gcc/i686-w64-mingw32/*-win32 (from "
                      "g++-mingw-w64-i686-win32), found: '${gcc_folders}'")
endif()
set(STRINGA_MINGW_GCC_FOLDER ${gcc_folders})
set(cxx_headers ${STRINGA_MINGW_GCC_FOLDER}/include/c++)
set(CMAKE_C_FLAGS_INIT "--sysroot=/usr/i686-w64-mingw32")
set(CMAKE_CXX_FLAGS_INIT "--sysroot=/usr/i686-w64-mingw32 -isystem ${cxx_headers} -isystem ${cxx_headers}/i686-w64-mingw32 -isystem ${cxx_headers}/backward")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -fuse-ld=bfd -B${STRINGA_MINGW_GCC_FOLDER} -L${STRINGA_MINGW_GCC_FOLDER}")
# The target's GNU binutils throughout, as GCC's build has them, where
# CMake would find LLVM's beside Clang: LLVM's dlltool has no -y
# (delay-load imports), which a known-bad exe of the tests needs.
foreach(tool ar ranlib nm objcopy objdump strip dlltool ld)
  string(TOUPPER ${tool} variable)
  if(tool STREQUAL "ld")
    set(variable LINKER)
  endif()
  set(CMAKE_${variable} /usr/bin/i686-w64-mingw32-${tool})
endforeach()
