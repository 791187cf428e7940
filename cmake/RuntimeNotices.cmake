# The licence notices of the runtime libraries that the compiler links into
# a static executable, copied from the build machine's own copies: the
# copyright files of the Debian packages that installed those libraries.
# Elsewhere, name the notice files in STRINGA_RUNTIME_NOTICES.

set(STRINGA_RUNTIME_NOTICES "" CACHE STRING
    "Licence notice files of the statically linked runtime (default: found through dpkg)")

# What a static MinGW-w64 C++ program is made of besides its own code.
set(stringa_runtime_parts
    "GCC's C++ library (libstdc++)=libstdc++.a"
    "GCC's support library (libgcc)=libgcc.a"
    "GCC's exception support (libgcc_eh)=libgcc_eh.a"
    "The MinGW-w64 start-up code and C runtime=libmingw32.a"
    "The MinGW-w64 extensions to the C runtime=libmingwex.a"
    "The MinGW-w64 import library of msvcrt.dll=libmsvcrt.a"
    "winpthreads, MinGW-w64's POSIX threads=libwinpthread.a")

# Writes `output` with CR LF line ends: a list of what is linked in and
# from where, then each notice file once.
function(stringa_write_runtime_notices output)
  set(listing "")
  set(notice_files ${STRINGA_RUNTIME_NOTICES})
  foreach(part IN LISTS stringa_runtime_parts)
    string(REGEX REPLACE "=.*" "" description "${part}")
    string(REGEX REPLACE ".*=" "" library "${part}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    file(REAL_PATH "${path}" path)
    string(APPEND listing "  ${description}\n    ${path}")
    if(NOT STRINGA_RUNTIME_NOTICES)
      execute_process(COMMAND dpkg-query --search "${path}"
                      OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status
                      ERROR_QUIET)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "No Debian package owns ${path}, so its licence notice is unknown: "
                            "name the notice files in STRINGA_RUNTIME_NOTICES.")
      endif()
      string(REGEX REPLACE ":.*" "" package "${owner}")
      execute_process(COMMAND dpkg-query --show "--showformat=\${Version}" ${package}
                      OUTPUT_VARIABLE version COMMAND_ERROR_IS_FATAL ANY)
      string(APPEND listing ", from the Debian package ${package} ${version}")
      file(REAL_PATH /usr/share/doc/${package}/copyright notice)
      list(APPEND notice_files "${notice}")
    endif()
    string(APPEND listing "\n")
  endforeach()
  list(REMOVE_DUPLICATES notice_files)

  set(notices "")
  foreach(notice IN LISTS notice_files)
    file(READ "${notice}" text)
    string(APPEND notices "\n======== ${notice}\n\n${text}")
  endforeach()

  string(CONFIGURE [=[
Third-party notices for @PROJECT_NAME@ @PROJECT_VERSION@

@PROJECT_NAME@.exe is linked statically: besides its own code it holds parts
of the following libraries, built for 32-bit Windows by the compiler that
built it:

@listing@
Their licence notices follow, as the files below state them on the machine
that built this copy of @PROJECT_NAME@.exe.
@notices@]=] text @ONLY)
  # CR LF throughout, the notice files' own lines included.
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${output}.new" "${text}")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
endfunction()
