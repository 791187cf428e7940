# Cross build for 32-bit Windows on x86 with MinGW-w64's GCC (Debian's
# g++-mingw-w64-i686), tested under Wine: the exe that ships. The
# win32-threads compilers are used: the posix-threads ones link in
# winpthreads, which needs a newer Windows than the program does, and this
# program starts no thread. GCC's default CPU for this target is i686
# (pentiumpro).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686-shared.cmake)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)

# wine32:i386 is a package of a foreign architecture: the gate adds i386 to
# dpkg's architectures where it is missing.
set(STRINGA_TARGET_PACKAGES g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386 python3-pefile python3-capstone libxml2-utils)
include(${CMAKE_CURRENT_LIST_DIR}/target_packages.cmake)
