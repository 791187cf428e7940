# 32-bit Arm Linux with hard float: Debian's armhf, whose baseline is
# ARMv7-A with VFPv3-D16 and Thumb-2.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(STRINGA_TRIPLET arm-linux-gnueabihf)
set(STRINGA_TARGET_FLAGS "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(STRINGA_DEBIAN_ARCHITECTURE armhf)
set(STRINGA_ELF_MACHINE 40) # EM_ARM
# EF_ARM_EABIMASK and EF_ARM_ABI_FLOAT_HARD: EABI version 5, hard float.
set(STRINGA_ELF_FLAGS_MASK 0xFF000400)
set(STRINGA_ELF_FLAGS 0x05000400)
set(STRINGA_EMULATOR qemu-arm)
set(STRINGA_TARGET_PACKAGES libc6-dev:armhf libstdc++-12-dev:armhf libgcc-12-dev:armhf binutils-arm-linux-gnueabihf qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux-clang-cross.cmake)
