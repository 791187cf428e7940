# Makes the known-bad packages of the package checks in WORK_DIR, each in a
# folder of its own, from PROGRAM:
#   wrong_architecture/  a .deb whose Architecture is another than ARCHITECTURE,
#                        the build's, and which holds nothing but the program;
#   elf_<fact>/          a .deb of ARCHITECTURE whose program has one fact of
#                        its ELF header changed: class, byte_order, machine,
#                        or abi (the lowest bit of ELF_FLAGS_MASK, where it
#                        is not 0);
#   other_program/       a .deb whose usr/bin/stringa prints something else;
#   debugging_section/   a .deb of ARCHITECTURE whose program, stripped by
#                        STRIP, has a debugging section added by OBJCOPY;
#   group_writable/      a tarball with a folder of mode 0775, which holds
#                        nothing but the program;
#   faulty_zip/          a Windows zip with an extra file, an exe that is
#                        not PROGRAM, and texts with LF line ends.
#   cmake -DWORK_DIR=dir -DPROGRAM=stringa -DDPKG_DEB=dpkg-deb -DARCHITECTURE=amd64
#         -DELF_FLAGS_MASK=0 -DSTRIP=strip -DOBJCOPY=objcopy -P make_known_bad_packages.cmake
# (without ARCHITECTURE, as for Windows, no .deb, and no STRIP or OBJCOPY)

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/elf_header.cmake)
require_values(WORK_DIR PROGRAM DPKG_DEB ELF_FLAGS_MASK)
file(REMOVE_RECURSE "${WORK_DIR}")
set(program_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A .deb in WORK_DIR/<folder> of Architecture `architecture`, holding `file`
# as usr/bin/stringa.
function(known_bad_deb folder architecture file)
  set(tree "${WORK_DIR}/${folder}-tree")
  file(MAKE_DIRECTORY "${tree}/DEBIAN" "${tree}/usr/bin" "${WORK_DIR}/${folder}")
  # dpkg-deb refuses a DEBIAN folder of mode 0700, as umask 077 makes it.
  foreach(folder_made IN ITEMS "${tree}" "${tree}/DEBIAN" "${tree}/usr" "${tree}/usr/bin")
    file(CHMOD "${folder_made}" DIRECTORY_PERMISSIONS ${program_mode})
  endforeach()
  file(COPY_FILE "${file}" "${tree}/usr/bin/stringa")
  file(CHMOD "${tree}/usr/bin/stringa" FILE_PERMISSIONS ${program_mode})
  file(WRITE "${tree}/DEBIAN/control" "Package: stringa
Version: 0
Architecture: ${architecture}
Maintainer: planted <planted@example.org>
Description: a known-bad package
")
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group --build "${tree}"
                          "${WORK_DIR}/${folder}/stringa_0_${architecture}.deb"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endfunction()

# The .debs, for a Linux build (one that names its architecture).
if(ARCHITECTURE)
  # Another architecture than the build's, whichever that is.
  set(other_architecture amd64)
  if(ARCHITECTURE STREQUAL other_architecture)
    set(other_architecture i386)
endif()
known_bad_deb(wrong_architecture ${other_architecture} "${PROGRAM}")

# A copy of PROGRAM in `out` with the byte at `offset` XOR `bits`.
function(patched_program out offset bits)
  file(COPY_FILE "${PROGRAM}" "${out}")
  file(READ "${out}" byte OFFSET ${offset} LIMIT 1 HEX)
  math(EXPR byte "0x${byte} ^ ${bits}")
  execute_process(COMMAND sh -c "printf \"$(printf '\\\\%03o' \"$0\")\" | dd of=\"$2\" bs=1 seek=$1 conv=notrunc status=none"
                          ${byte} ${offset} "${out}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()
elf_header("${PROGRAM}" program)
if(program_byte_order STREQUAL "little")
  set(machine_low_byte 18)
else()
  set(machine_low_byte 19)
endif()
set(faults "class=4=3" "byte_order=5=3" "machine=${machine_low_byte}=1")
if(NOT ELF_FLAGS_MASK EQUAL 0)
  # The lowest bit of the mask, in the byte of e_flags that holds it.
  if(program_bits EQUAL 32)
    set(flags_offset 36)
  else()
    set(flags_offset 48)
  endif()
  math(EXPR lowest "${ELF_FLAGS_MASK} & -(${ELF_FLAGS_MASK})")
  foreach(index RANGE 0 3)
    math(EXPR in_byte "(${lowest} >> (8 * ${index})) & 255")
    if(NOT in_byte EQUAL 0)
      if(program_byte_order STREQUAL "little")
        math(EXPR offset "${flags_offset} + ${index}")
      else()
        math(EXPR offset "${flags_offset} + 3 - ${index}")
      endif()
      list(APPEND faults "abi=${offset}=${in_byte}")
    endif()
  endforeach()
endif()
foreach(fault IN LISTS faults)
  string(REPLACE "=" ";" fault "${fault}")
  list(GET fault 0 fact)
  list(GET fault 1 offset)
  list(GET fault 2 bits)
  patched_program("${WORK_DIR}/program-${fact}" ${offset} ${bits})
  known_bad_deb(elf_${fact} ${ARCHITECTURE} "${WORK_DIR}/program-${fact}")
endforeach()
# A stripped program that is not static: the host's own true.
known_bad_deb(dynamic_program ${ARCHITECTURE} /usr/bin/true)
# The program stripped, whatever the build type, then given a debugging
# section: that section alone is what a strip would still remove.
require_values(STRIP OBJCOPY)
set(debugging "${WORK_DIR}/program-debugging")
file(WRITE "${WORK_DIR}/planted-debugging-data" "planted debugging data\n")
execute_process(COMMAND "${STRIP}" --strip-all -o "${debugging}" "${PROGRAM}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${OBJCOPY}" --add-section ".debug_planted=${WORK_DIR}/planted-debugging-data" "${debugging}"
                COMMAND_ERROR_IS_FATAL ANY)
known_bad_deb(debugging_section ${ARCHITECTURE} "${debugging}")
endif()
file(WRITE "${WORK_DIR}/planted-program" "#!/bin/sh\necho planted\n")
known_bad_deb(other_program all "${WORK_DIR}/planted-program")

set(folder "${WORK_DIR}/group_writable/stringa-0-linux-planted")
file(MAKE_DIRECTORY "${folder}/bin")
file(COPY_FILE "${PROGRAM}" "${folder}/bin/stringa")
file(CHMOD "${folder}/bin/stringa" FILE_PERMISSIONS ${program_mode})
file(CHMOD "${folder}/bin" DIRECTORY_PERMISSIONS ${program_mode})
file(CHMOD "${folder}" DIRECTORY_PERMISSIONS ${program_mode} GROUP_WRITE)
execute_process(COMMAND tar -czf stringa-0-linux-planted.tar.gz stringa-0-linux-planted
                WORKING_DIRECTORY "${folder}/.." COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${folder}")

set(folder "${WORK_DIR}/faulty_zip/stringa-0-windows-x86")
foreach(text README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt planted.txt)
  file(WRITE "${folder}/${text}" "a line that ends in LF only\n")
endforeach()
file(WRITE "${folder}/stringa.exe" "not the tested exe\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf stringa-0-windows-x86.zip --format=zip stringa-0-windows-x86
                WORKING_DIRECTORY "${folder}/.." COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${folder}")
