# What the check scripts share. Each runs as
#   cmake -D... [-DCOMMAND_FILE=file] -P check.cmake
# records what is wrong with failure(), and ends with report_failures().
# A failure's text may hold any character, ';' included.

# Sets `out` to the command that the test gives in the file COMMAND_FILE,
# one argument a line, as stringa_command_file() writes it; or to nothing,
# where OPTIONAL follows `out` and the file holds none. (Not on cmake's own
# command line: cmake takes some options, such as -L, wherever they stand.)
function(given_command out)
  set(command "")
  if(COMMAND_FILE)
    file(READ "${COMMAND_FILE}" command)
    string(REGEX REPLACE "\n$" "" command "${command}")
    string(REPLACE "\n" ";" command "${command}")
  endif()
  if(command STREQUAL "" AND NOT "${ARGN}" STREQUAL "OPTIONAL")
    message(FATAL_ERROR "no command given in -DCOMMAND_FILE=...")
  endif()
  set(${out} "${command}" PARENT_SCOPE)
endfunction()

# Sets `out` to `command` as one would type it in a shell, each argument
# quoted where it holds a space or a quote.
function(shown_command out command)
  set(shown "")
  foreach(argument IN LISTS command)
    if(argument MATCHES "[ \"'$;]" OR argument STREQUAL "")
      string(REPLACE "'" "'\\''" argument "${argument}")
      set(argument "'${argument}'")
    endif()
    string(APPEND shown " ${argument}")
  endforeach()
  string(STRIP "${shown}" shown)
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

# Records one failure: its arguments, joined as they stand.
function(failure)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 0 ${last})
    string(APPEND text "${ARGV${i}}")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY stringa_failures "  ${text}\n")
endfunction()

# Fails the script, naming `subject` (the file to mend), when any failure
# was recorded.
function(report_failures subject)
  get_property(failures GLOBAL PROPERTY stringa_failures)
  if(failures)
    message(FATAL_ERROR "${subject}:\n${failures}")
  endif()
endfunction()

# Stops the script at once when a -D value it needs is missing.
function(require_values)
  foreach(name IN LISTS ARGN)
    if("${${name}}" STREQUAL "")
      message(FATAL_ERROR "-D${name}=... is missing")
    endif()
  endforeach()
endfunction()

# Sets `out` to the lines of `file`, without comments ('#' to the end of
# the line) or blank lines: the reviewed lists and other data files.
function(read_list file out)
  file(STRINGS "${file}" lines)
  set(entries)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      list(APPEND entries "${line}")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Sets <out> to a new folder of the caller's own under the system's
# temporary folder, at a path of ASCII letters alone (the caller removes
# it): for a tool that garbles a path with a letter outside ASCII, as the
# build folder's may have.
function(ascii_temporary_folder out)
  set(base "$ENV{TMPDIR}")
  if(base STREQUAL "" OR NOT base MATCHES "^[A-Za-z0-9/._-]+$" OR NOT IS_DIRECTORY "${base}")
    set(base /tmp)
  endif()
  execute_process(COMMAND mktemp -d -p "${base}" stringa-test.XXXXXXXX OUTPUT_VARIABLE folder
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()
