# Reading a Windows program as Windows' loader does, through objdump. For
# the checks of the exe; each takes -DOBJDUMP=... -DPROGRAM=....

# Sets `out` to the headers and tables that `objdump -p` shows of PROGRAM.
function(pe_headers out)
  require_values(OBJDUMP PROGRAM)
  execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

# Reads the import tables, where "DLL Name: X" starts a DLL's list, a
# "vma:" heading follows, and each import by name is a line of hint-table
# address, hint and name, up to a blank line. Sets `out_imports` to
# "dll/function" for each import by name (the DLL in lower case), and
# `out_others` to "dll: line" for every other line of a list (an import by
# ordinal, which names no function).
function(pe_imports out_imports out_others)
  pe_headers(headers)
  string(REPLACE ";" "," headers "${headers}")
  string(REPLACE "\n" ";" lines "${headers}")
  set(dll "")
  set(imports)
  set(others)
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
    elseif(dll AND line MATCHES "^[ \t]*$")
      set(dll "")
    elseif(dll AND line MATCHES "^\t[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)$")
      list(APPEND imports "${dll}/${CMAKE_MATCH_1}")
    elseif(dll AND NOT line MATCHES "^\tvma: ")
      list(APPEND others "${dll}: ${line}")
    endif()
  endforeach()
  set(${out_imports} "${imports}" PARENT_SCOPE)
  set(${out_others} "${others}" PARENT_SCOPE)
endfunction()

# Sets `out` to the instructions of `file` as objdump decodes them, one a
# line, with ';' replaced by ','. Where MAP is given (the linker's map of a
# Windows program) and `file` is PROGRAM, the decoding stops where the code
# ends: the linker puts the exception tables at the end of .text, and
# decoded as instructions their bytes now and then look like SSE or MMX.
function(disassemble file out)
  set(stop)
  if(file STREQUAL PROGRAM AND MAP)
    file(READ "${MAP}" map)
    if(map MATCHES "\n \\.gcc_except_table[ \t\n]+(0x[0-9a-f]+)")
      set(stop "--stop-address=${CMAKE_MATCH_1}")
    endif()
  endif()
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn ${stop} "${file}"
                  OUTPUT_VARIABLE disassembly COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE ";" "," disassembly "${disassembly}")
  set(${out} "${disassembly}" PARENT_SCOPE)
endfunction()

# Reads a reviewed list: sets `out_entries` to its entries, and records a
# failure when the Windows that its line "# Reviewed for Windows <version>"
# names is later than the floor, `floor`.
function(read_reviewed_list file floor out_entries)
  file(STRINGS "${file}" heading REGEX "^# Reviewed for Windows [0-9.]+")
  if(NOT heading MATCHES "^# Reviewed for Windows ([0-9]+\\.[0-9]+)")
    message(FATAL_ERROR "${file} has no line '# Reviewed for Windows <major>.<minor>'")
  endif()
  if(floor VERSION_LESS CMAKE_MATCH_1)
    failure("the Windows floor ${floor} is older than the Windows ${CMAKE_MATCH_1} that ${file} was reviewed for")
  endif()
  read_list("${file}" entries)
  set(${out_entries} "${entries}" PARENT_SCOPE)
endfunction()

# What compiled code does with SSE and SSE2 uses the xmm registers or the
# SSE control register. (The few that use neither, such as prefetches and
# fences, are left out: objdump also decodes the data in .text, where they
# turn up by chance.)
set(sse_operands "%(xmm|mxcsr)")

# The instructions, "mnemonic operands" each, of the functions in `file`
# whose names contain `function`.
function(instructions_of file function out)
  disassemble("${file}" disassembly)
  string(REPLACE "\n" ";" lines "${disassembly}")
  set(found)
  set(inside FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
      string(FIND "${CMAKE_MATCH_1}" "${function}" at)
      if(at EQUAL -1)
        set(inside FALSE)
      else()
        set(inside TRUE)
      endif()
    elseif(inside AND line MATCHES "^ *[0-9a-f]+:[ \t]+(.*)$")
      string(STRIP "${CMAKE_MATCH_1}" instruction)
      list(APPEND found "${instruction}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# How many instructions in all of `file` use SSE.
function(count_sse_in_file file out)
  disassemble("${file}" disassembly)
  string(REGEX MATCHALL "\n *[0-9a-f]+:[^\n]*${sse_operands}" found "${disassembly}")
  list(LENGTH found count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()


# Sets `out` to the instructions of count_matches_sse2, the version of the
# counting loop for SSE2, as LIBRARY (the library the program was linked
# from) holds it; the program itself may be stripped. Fails when that
# version uses no SSE2 at all.
function(sse2_version_instructions out)
  require_values(LIBRARY)
  instructions_of("${LIBRARY}" count_matches_sse2 found)
  set(sse 0)
  foreach(instruction IN LISTS found)
    if(instruction MATCHES "${sse_operands}")
      math(EXPR sse "${sse} + 1")
    endif()
  endforeach()
  if(sse EQUAL 0)
    message(FATAL_ERROR "count_matches_sse2 in ${LIBRARY} uses no SSE2: is it compiled for SSE2?")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Records a failure for each entry of `found` that the reviewed list
# `reviewed` (from `file`) lacks, and for each entry of the list that
# `found` lacks: the list is exactly what was reviewed. Each failure shows
# the entry as "imports <before><entry><after>".
function(compare_with_reviewed found reviewed file before after)
  foreach(entry IN LISTS found)
    if(NOT entry IN_LIST reviewed)
      failure("imports ${before}${entry}${after}, which is not on ${file}")
    endif()
  endforeach()
  foreach(entry IN LISTS reviewed)
    if(NOT entry IN_LIST found)
      failure("does not import ${before}${entry}${after}, which ${file} lists: take it off the list")
    endif()
  endforeach()
endfunction()
