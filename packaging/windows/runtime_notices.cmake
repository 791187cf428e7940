# Writes the licence notices of the runtime that the linker put into
# stringa.exe: one section for each component that the link map shows was
# linked, with its copyright lines and the licence text its licence asks to
# be shipped, taken from the copyright files of the Debian packages that
# provided the linked files. Fails when a linked file belongs to no known
# component, so that nothing is linked in without its notice.
#
#   cmake -DMAP=stringa.map -DOUTPUT=THIRD-PARTY-NOTICES.txt -DNAME=stringa -DVERSION=1.0.0
#         -P runtime_notices.cmake

cmake_minimum_required(VERSION 3.25)

# Which component each runtime file is part of, by its name.
set(component_of_libstdc++.a gcc)
set(component_of_libgcc.a gcc)
set(component_of_libgcc_eh.a gcc)
set(component_of_crtbegin.o gcc)
set(component_of_crtend.o gcc)
set(component_of_crt2.o mingw-w64)
set(component_of_libmingw32.a mingw-w64)
set(component_of_libmingwex.a mingw-w64)
set(component_of_libmoldname.a mingw-w64)
set(component_of_libmsvcrt.a mingw-w64)
set(component_of_libkernel32.a mingw-w64)
set(component_of_libpthread.a winpthreads)
set(component_of_libwinpthread.a winpthreads)
# The members of libmingwex.a built from sources that have licences of
# their own: the gdtoa code, and the printf code.
set(members_gdtoa
    arithchk dmisc dtoa g__fmt g_dfmt g_ffmt g_xfmt gdtoa gethex gmisc hd_init hexnan misc qnan
    smisc strtodg strtodnrp strtof strtopx sum ulp)
set(members_pformat
    basename dirname mingw_fprintf mingw_pformat mingw_printf mingw_snprintf mingw_sprintf
    mingw_vfprintf mingw_vprintf mingw_vsnprintf mingw_vsprintf)

set(title_gcc "GCC's runtime libraries: libstdc++ and libgcc")
set(title_mingw-w64 "The MinGW-w64 runtime")
set(title_gdtoa "The gdtoa code in the MinGW-w64 runtime (number conversions)")
set(title_pformat "The printf code in the MinGW-w64 runtime (mingw_pformat)")
set(title_winpthreads "winpthreads, MinGW-w64's POSIX threads")
# The DEP-5 paragraphs of the MinGW-w64 copyright file that cover each
# component, by the first pattern of their Files field.
set(paragraphs_mingw-w64 "*" "mingw-w64-crt/crt/*")
set(paragraphs_gdtoa "mingw-w64-crt/gdtoa/*" "mingw-w64-crt/gdtoa/qnan.c")
set(paragraphs_pformat "mingw-w64-crt/misc/basename.c" "mingw-w64-crt/gdtoa/*")
set(paragraphs_winpthreads "mingw-w64-libraries/winpthreads/*")
set(all_components gcc mingw-w64 gdtoa pformat winpthreads)

# The runtime files in the link: archives whose members were included, and
# objects loaded whole. The project's own files are named relative to the
# build directory.
file(READ "${MAP}" map)
string(REGEX MATCHALL "\n/[^\n (]+\\.a\\([^)\n]+\\)" members "${map}")
string(REGEX MATCHALL "\nLOAD /[^\n]+\\.o" objects "${map}")
set(components)
set(files)
foreach(entry IN LISTS members objects)
  string(REGEX REPLACE "^\n(LOAD )?" "" entry "${entry}")
  string(REGEX REPLACE "\\(.*" "" path "${entry}")
  get_filename_component(name "${path}" NAME)
  if(NOT DEFINED component_of_${name})
    message(FATAL_ERROR "${path} is linked into the program, but no licence notice is known for it: "
                        "add it to ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  set(component ${component_of_${name}})
  list(APPEND components ${component})
  if(name STREQUAL "libmingwex.a" AND entry MATCHES "-([a-z0-9_]+)\\.o\\)$")
    foreach(part gdtoa pformat)
      if(CMAKE_MATCH_1 IN_LIST members_${part})
        list(APPEND components ${part})
        set(component ${part})
      endif()
    endforeach()
  endif()
  file(REAL_PATH "${path}" real_path)
  list(APPEND files_${component} "${real_path}")
endforeach()
# In this order in the notices.
set(ordered_components)
foreach(component IN LISTS all_components)
  if(component IN_LIST components)
    list(APPEND ordered_components ${component})
  endif()
endforeach()
set(components ${ordered_components})

# The Debian package that installed `path`, with its version and copyright file.
function(owning_package path out_package out_version out_copyright)
  execute_process(COMMAND dpkg-query --search "${path}" OUTPUT_VARIABLE owner RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "No Debian package owns ${path}, so its licence notice is unknown")
  endif()
  string(REGEX REPLACE ":.*" "" package "${owner}")
  string(REGEX REPLACE ",.*" "" package "${package}")
  execute_process(COMMAND dpkg-query --show "--showformat=\${Version}" ${package}
                  OUTPUT_VARIABLE version COMMAND_ERROR_IS_FATAL ANY)
  set(${out_package} ${package} PARENT_SCOPE)
  set(${out_version} ${version} PARENT_SCOPE)
  set(${out_copyright} /usr/share/doc/${package}/copyright PARENT_SCOPE)
endfunction()

# The part of `text` from the line that starts with `first` up to, and
# not including, the line that starts with `last`.
function(text_between text first last out)
  string(FIND "${text}" "\n${first}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "GCC's copyright file no longer has a line starting '${first}'")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "\n${last}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "GCC's copyright file has no line starting '${last}' after '${first}'")
  endif()
  string(SUBSTRING "${text}" 0 ${end} text)
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# GCC's copyright file is free text: its copyright statement, the note of
# which libraries carry the Runtime Library Exception, and the exception.
function(gcc_notice copyright out)
  file(READ "${copyright}" text)
  text_between("${text}" "GCC is Copyright" "GCC is free software" statement)
  text_between("${text}" "The following runtime libraries are licensed" "The libbacktrace library" note)
  text_between("${text}" "GCC RUNTIME LIBRARY EXCEPTION" "libquadmath/" exception)
  set(${out} "${statement}\n\n${note}\n\n${exception}" PARENT_SCOPE)
endfunction()

# A DEP-5 field's value: its first line, then the continuation lines with
# their leading space dropped and " ." as an empty line.
function(field_value paragraph field out)
  if(NOT paragraph MATCHES "(^|\n)${field}:([^\n]*)((\n[ \t][^\n]*)*)")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(STRIP "${CMAKE_MATCH_2}" first_line)
  set(rest "${CMAKE_MATCH_3}")
  # Twice: a match takes the newline that starts the next " ." line, so
  # of two " ." lines in a row the first pass replaces only one.
  string(REGEX REPLACE "\n[ \t]+\\.(\n|$)" "\n\n" rest "${rest}")
  string(REGEX REPLACE "\n[ \t]+\\.(\n|$)" "\n\n" rest "${rest}")
  string(REGEX REPLACE "\n[ \t]" "\n" rest "${rest}")
  set(${out} "${first_line}${rest}" PARENT_SCOPE)
endfunction()

# The copyright lines and licence text of the paragraphs of a DEP-5 file
# whose Files field starts with each of `patterns`.
function(dep5_notice copyright patterns out)
  file(READ "${copyright}" text)
  # Split into a list of paragraphs, keeping the text's own semicolons.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" ";" paragraphs "${text}")
  set(notice "")
  foreach(pattern IN LISTS patterns)
    set(found FALSE)
    foreach(paragraph IN LISTS paragraphs)
      field_value("${paragraph}" Files files)
      string(REGEX REPLACE "[ \t\n].*" "" first_pattern "${files}")
      if(NOT first_pattern STREQUAL pattern)
        continue()
      endif()
      set(found TRUE)
      field_value("${paragraph}" Copyright holders)
      field_value("${paragraph}" License license)
      string(REGEX REPLACE "\n.*" "" license_name "${license}")
      if(license STREQUAL license_name)
        # The text is in a paragraph of its own, named by the licence.
        foreach(standalone IN LISTS paragraphs)
          if(NOT standalone MATCHES "(^|\n)Files:" AND standalone MATCHES "(^|\n)License: *${license_name}\n")
            field_value("${standalone}" License license)
          endif()
        endforeach()
      endif()
      set(license_text "")
      if(license MATCHES "^[^\n]*\n(.*)$")
        set(license_text "${CMAKE_MATCH_1}")
      endif()
      string(APPEND notice "Copyright: ${holders}\nLicence: ${license_name}\n\n${license_text}\n\n")
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${copyright} has no paragraph for the files '${pattern}'")
    endif()
  endforeach()
  string(STRIP "${notice}" notice)
  string(REPLACE "<semicolon>" ";" notice "${notice}")
  set(${out} "${notice}" PARENT_SCOPE)
endfunction()

set(listing "")
set(sections "")
foreach(component IN LISTS components)
  list(REMOVE_DUPLICATES files_${component})
  set(packages "")
  foreach(path IN LISTS files_${component})
    owning_package("${path}" package version copyright)
    string(APPEND packages "  ${path}\n    from the Debian package ${package} ${version}\n")
  endforeach()
  if(component STREQUAL "gcc")
    gcc_notice("${copyright}" notice)
  else()
    dep5_notice("${copyright}" "${paragraphs_${component}}" notice)
  endif()
  string(APPEND listing "  - ${title_${component}}\n")
  string(APPEND sections "\n\n==== ${title_${component}}\n\nLinked from:\n${packages}\n${notice}\n")
endforeach()

set(text "Third-party notices for ${NAME} ${VERSION}

${NAME}.exe is linked statically: besides its own code it holds parts of
the following, built for 32-bit Windows by the compiler that built it:

${listing}
Their copyright and licence notices follow, as the copyright files of the
Debian packages that provided them state them.${sections}")
# CR LF line ends; and a byte order mark only when the text holds a byte
# outside ASCII (an accented name), which Windows' older tools need to show
# it as UTF-8, and which they would show as three stray characters before
# a text of plain ASCII.
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
set(bom "")
string(ASCII 128 first_non_ascii)
string(ASCII 255 last_non_ascii)
string(REGEX MATCH "[${first_non_ascii}-${last_non_ascii}]" non_ascii "${text}")
if(non_ascii)
  string(ASCII 239 187 191 bom)
endif()
file(WRITE "${OUTPUT}.new" "${bom}${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
