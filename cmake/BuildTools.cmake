# stringa_build_tools(<variable>): sets <variable> to the tools that make
# the program, as ROLE=PATH, for its bill of materials to name each by the
# Debian package of the file that runs:
#   C++ compiler       the compiler the build runs
#   assembler          what writes the objects: the last program that the
#                      compiler runs before it links (GCC's as; Clang's own
#                      integrated assembler, which is Clang itself)
#   linker             the program that links: the last one the compiler
#                      runs, or where that is GCC's collect2, the ld that
#                      it runs, the one -print-prog-name=ld names
#   resource compiler  windres, where the program has a resource
#   strip              the strip that the packing runs, where it runs one
#                      (the Windows link strips the exe itself)
#   CMake              which builds and packs
# The compiler is asked with the build's own flags (the target, the
# sysroot, -fuse-ld and -B change what it runs), by -###, which prints
# the commands it would run and runs none; a program named without a
# folder is found as the compiler finds it, on PATH.
function(stringa_build_tools variable)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
  if(CMAKE_CXX_COMPILER_TARGET)
    list(PREPEND flags ${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_CXX_COMPILER_TARGET})
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} "-###" -x c++ /dev/null -o stringa-tools
                  ERROR_VARIABLE commands RESULT_VARIABLE status WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  # Each command is a line of its own, indented by a space.
  string(REPLACE ";" "\\;" commands "${commands}")
  string(REPLACE "\n" ";" lines "${commands}")
  set(programs "")
  foreach(line IN LISTS lines)
    # (Clang quotes each word, GCC none.)
    if(line MATCHES "^ \"([^\"]+)\"")
      list(APPEND programs "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ ([^ ]+)")
      list(APPEND programs "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(LENGTH programs count)
  if(NOT status EQUAL 0 OR count LESS 2)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -### names no assembler and linker that it runs:\n${commands}")
  endif()
  list(GET programs -2 assembler)
  list(GET programs -1 linker)
  if(linker MATCHES "/collect2$")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -print-prog-name=ld
                    OUTPUT_VARIABLE linker OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(tools "C++ compiler=${CMAKE_CXX_COMPILER}" "assembler=${assembler}" "linker=${linker}")
  if(CMAKE_RC_COMPILER)
    list(APPEND tools "resource compiler=${CMAKE_RC_COMPILER}")
  endif()
  if(CPACK_STRINGA_STRIP)
    list(APPEND tools "strip=${CPACK_STRINGA_STRIP}")
  endif()
  list(APPEND tools "CMake=${CMAKE_COMMAND}")
  # Each by its path: a program named alone is the one on PATH.
  set(found "")
  foreach(tool IN LISTS tools)
    string(REGEX REPLACE "=.*" "" role "${tool}")
    string(REGEX REPLACE "^[^=]*=" "" path "${tool}")
    if(NOT IS_ABSOLUTE "${path}")
      find_program(path_found ${path} NO_CACHE REQUIRED)
      set(path ${path_found})
      unset(path_found)
    endif()
    list(APPEND found "${role}=${path}")
  endforeach()
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()
