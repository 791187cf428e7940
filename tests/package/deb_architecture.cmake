# Checks that each .deb in PACKAGE_DIR is for the build's Debian
# architecture, and that the ELF header of its usr/bin/stringa says so: the
# word size and byte order that dpkg-architecture gives for the Architecture
# field, and the build's ELF machine and ABI flags (a native build's are
# those of a program of the host's own, cmake).
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -DDPKG_DEB=dpkg-deb
#         -DDPKG_ARCHITECTURE=dpkg-architecture [-DARCHITECTURE=armhf -DELF_MACHINE=40
#         -DELF_FLAGS_MASK=0xFF000400 -DELF_FLAGS=0x05000400] -P deb_architecture.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/elf_header.cmake)
require_values(DPKG_DEB DPKG_ARCHITECTURE)

if(NOT ARCHITECTURE)
  execute_process(COMMAND "${DPKG_ARCHITECTURE}" -qDEB_HOST_ARCH OUTPUT_VARIABLE ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  elf_header("${CMAKE_COMMAND}" host)
  set(ELF_MACHINE ${host_machine})
  set(ELF_FLAGS_MASK 0)
  set(ELF_FLAGS 0)
endif()
math(EXPR expected_flags "${ELF_FLAGS}" OUTPUT_FORMAT HEXADECIMAL)

file(GLOB debs "${PACKAGE_DIR}/*.deb")
if(NOT debs)
  failure("holds no .deb")
endif()
foreach(deb IN LISTS debs)
  get_filename_component(name "${deb}" NAME)
  execute_process(COMMAND "${DPKG_DEB}" -f "${deb}" Architecture OUTPUT_VARIABLE field
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT field STREQUAL ARCHITECTURE)
    failure("${name}: Architecture is '${field}', but the build is for '${ARCHITECTURE}'")
    continue()
  endif()
  set(unpacked "${WORK_DIR}/${name}")
  execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  elf_header("${unpacked}/usr/bin/stringa" program)
  foreach(row "bits=BITS=class" "byte_order=ENDIAN=byte order")
    string(REPLACE "=" ";" row "${row}")
    list(GET row 0 fact)
    list(GET row 1 variable)
    list(GET row 2 shown)
    execute_process(COMMAND "${DPKG_ARCHITECTURE}" -a "${field}" -qDEB_HOST_ARCH_${variable}
                    OUTPUT_VARIABLE expected OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    if(NOT program_${fact} STREQUAL expected)
      failure("${name}: its usr/bin/stringa has the ELF ${shown} of ${program_${fact}}, but ${field} is ${expected}")
    endif()
  endforeach()
  if(NOT program_machine EQUAL ELF_MACHINE)
    failure("${name}: its usr/bin/stringa is for ELF machine ${program_machine}, but ${field}'s is ${ELF_MACHINE}")
  endif()
  math(EXPR abi_flags "${program_flags} & ${ELF_FLAGS_MASK}" OUTPUT_FORMAT HEXADECIMAL)
  if(NOT abi_flags EQUAL expected_flags)
    failure("${name}: its usr/bin/stringa has the ABI flags ${abi_flags} (e_flags & ${ELF_FLAGS_MASK}), "
            "but ${field}'s are ${expected_flags}")
  endif()
endforeach()
report_failures("${PACKAGE_DIR}")
