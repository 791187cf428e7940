# Cross build for 64-bit Arm Linux with Clang and Debian's arm64 cross
# libraries (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross,
# libgcc-12-dev-arm64-cross) and binutils (binutils-aarch64-linux-gnu),
# tested under qemu-aarch64 (Debian's qemu-user). Debian 12's
# g++-aarch64-linux-gnu cannot be installed beside g++-multilib; Clang
# targets any processor with the host's own compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${triplet})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${triplet})

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is static, the tests' too, so that the emulator needs no
# Arm libraries to load them from.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(STRINGA_QEMU_AARCH64 qemu-aarch64)
if(STRINGA_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STRINGA_QEMU_AARCH64})
endif()
