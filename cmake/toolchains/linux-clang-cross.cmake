# What every cross build for Linux shares: compiled with Clang for the
# target (Debian 12's g++-<triplet> cross compilers cannot be installed
# beside g++-multilib), linked with the target's GNU binutils, against
# Debian's own multiarch libraries (libc6-dev:<arch> and the like), which
# get the same security updates as the host's (the -cross packages do not),
# and tested under the target's qemu-user emulator.
#
# The toolchain file of each target sets its facts, then includes this one:
#   CMAKE_SYSTEM_PROCESSOR       the processor, as uname -m names it there;
#                                the tarball is named after it
#   STRINGA_TRIPLET              the GNU triplet, Debian's multiarch folder
#   STRINGA_TARGET_FLAGS         compiler flags that pick Debian's baseline
#   STRINGA_DEBIAN_ARCHITECTURE  Debian's name for the architecture
#   STRINGA_ELF_MACHINE          e_machine of its programs
#   STRINGA_ELF_FLAGS_MASK       the bits of e_flags that tell its ABI apart
#   STRINGA_ELF_FLAGS            ... and their value (both 0 where none do)
#   STRINGA_EMULATOR             the qemu-user program that runs them
#   STRINGA_TARGET_PACKAGES      the Debian packages the build needs, on one
#                                line (the gate and CONTRIBUTING.md read it)
set(CMAKE_SYSTEM_NAME Linux)
foreach(fact CMAKE_SYSTEM_PROCESSOR STRINGA_TRIPLET STRINGA_DEBIAN_ARCHITECTURE STRINGA_ELF_MACHINE
             STRINGA_EMULATOR STRINGA_TARGET_PACKAGES)
  if(NOT DEFINED ${fact})
    message(FATAL_ERROR "${CMAKE_PARENT_LIST_FILE} does not set ${fact}, which ${CMAKE_CURRENT_LIST_FILE} needs")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/target_packages.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${STRINGA_TRIPLET})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${STRINGA_TRIPLET})
set(CMAKE_LIBRARY_ARCHITECTURE ${STRINGA_TRIPLET})
set(CMAKE_C_FLAGS_INIT "${STRINGA_TARGET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${STRINGA_TARGET_FLAGS}")

# Every program is static, the tests' too, so that the emulator needs no
# libraries of the target's to load them from.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(STRINGA_QEMU_${STRINGA_DEBIAN_ARCHITECTURE} ${STRINGA_EMULATOR})
if(STRINGA_QEMU_${STRINGA_DEBIAN_ARCHITECTURE})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STRINGA_QEMU_${STRINGA_DEBIAN_ARCHITECTURE}})
endif()
