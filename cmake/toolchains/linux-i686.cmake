# 32-bit x86 Linux at the i686 baseline, the instruction set of the oldest
# CPUs that the Windows build supports: no SSE or SSE2. Built with the host's
# GCC in 32-bit mode (Debian's g++-multilib) and tested under qemu-i386
# (Debian's qemu-user); the test presets name the CPU it emulates, in
# QEMU_CPU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)

set(STRINGA_DEBIAN_ARCHITECTURE i386)
set(STRINGA_ELF_MACHINE 3) # EM_386
set(STRINGA_ELF_FLAGS_MASK 0)
set(STRINGA_ELF_FLAGS 0)
set(STRINGA_EMULATOR qemu-i386)
set(STRINGA_TARGET_PACKAGES g++-multilib qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/target_packages.cmake)

find_program(STRINGA_QEMU_I386 ${STRINGA_EMULATOR})
if(STRINGA_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STRINGA_QEMU_I386})
endif()
