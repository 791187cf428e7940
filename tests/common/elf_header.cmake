# Reading an ELF header, for the checks of the programs that ship: through
# elf_facts.py, with Debian's pyelftools.

find_program(STRINGA_ELF_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# Sets, in the caller, from the ELF header of `file`:
#   <prefix>_bits        32 or 64 (EI_CLASS)
#   <prefix>_byte_order  little or big (EI_DATA), as dpkg-architecture
#                        names them
#   <prefix>_machine     e_machine, a number
#   <prefix>_flags       e_flags, a number
function(elf_header file prefix)
  execute_process(COMMAND "${STRINGA_ELF_PYTHON}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/elf_facts.py" header "${file}"
                  OUTPUT_VARIABLE facts ERROR_VARIABLE errors RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file} is not an ELF file that pyelftools reads: ${errors}")
  endif()
  list(GET facts 0 bits)
  list(GET facts 1 byte_order)
  list(GET facts 2 machine)
  list(GET facts 3 flags)
  set(${prefix}_bits ${bits} PARENT_SCOPE)
  set(${prefix}_byte_order ${byte_order} PARENT_SCOPE)
  set(${prefix}_machine ${machine} PARENT_SCOPE)
  set(${prefix}_flags ${flags} PARENT_SCOPE)
endfunction()
