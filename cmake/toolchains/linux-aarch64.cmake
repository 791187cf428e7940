# 64-bit Arm Linux: Debian's arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(STRINGA_TRIPLET aarch64-linux-gnu)
set(STRINGA_TARGET_FLAGS "")
set(STRINGA_DEBIAN_ARCHITECTURE arm64)
set(STRINGA_ELF_MACHINE 183) # EM_AARCH64
set(STRINGA_ELF_FLAGS_MASK 0)
set(STRINGA_ELF_FLAGS 0)
set(STRINGA_EMULATOR qemu-aarch64)
set(STRINGA_TARGET_PACKAGES libc6-dev:arm64 libstdc++-12-dev:arm64 libgcc-12-dev:arm64 binutils-aarch64-linux-gnu qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
