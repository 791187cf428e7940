# 64-bit little-endian POWER Linux: Debian's ppc64el (POWER8 and later,
# ELFv2).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(STRINGA_TRIPLET powerpc64le-linux-gnu)
set(STRINGA_TARGET_FLAGS "")
set(STRINGA_DEBIAN_ARCHITECTURE ppc64el)
set(STRINGA_ELF_MACHINE 21) # EM_PPC64
# The ABI version in e_flags: 2, ELFv2.
set(STRINGA_ELF_FLAGS_MASK 0x3)
set(STRINGA_ELF_FLAGS 0x2)
set(STRINGA_EMULATOR qemu-ppc64le)
set(STRINGA_TARGET_PACKAGES libc6-dev:ppc64el libstdc++-12-dev:ppc64el libgcc-12-dev:ppc64el binutils-powerpc64le-linux-gnu qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
