# What the test scripts share. They run as
#   cmake -D... -P script.cmake [-- command...]
# and gather what is wrong in the list `failures`.

# Sets `out` to the command given after the "--", which must be there
# unless OPTIONAL follows `out`.
function(command_after_separator out)
  set(command)
  set(after_separator FALSE)
  math(EXPR last_argument "${CMAKE_ARGC} - 1")
  foreach(i RANGE 1 ${last_argument})
    if(after_separator)
      list(APPEND command "${CMAKE_ARGV${i}}")
    elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
      set(after_separator TRUE)
    endif()
  endforeach()
  if(NOT command AND NOT "${ARGN}" STREQUAL "OPTIONAL")
    message(FATAL_ERROR "no program given after --")
  endif()
  set(${out} "${command}" PARENT_SCOPE)
endfunction()

# Sets `out` to `command` as one would type it in a shell, each argument
# quoted where it holds a space or a quote.
function(shown_command out command)
  set(shown "")
  foreach(argument IN LISTS command)
    if(argument MATCHES "[ \"'$]" OR argument STREQUAL "")
      string(REPLACE "'" "'\\''" argument "${argument}")
      set(argument "'${argument}'")
    endif()
    string(APPEND shown " ${argument}")
  endforeach()
  string(STRIP "${shown}" shown)
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

# Fails the test with every entry of `failures`, one a line, under `subject`.
macro(report_failures subject)
  if(failures)
    list(JOIN failures "\n" report)
    message(FATAL_ERROR "${subject}:\n${report}")
  endif()
endmacro()

# Sets `claim` to the Windows that README.txt claims on its line
# "Windows:  <claim>", such as "Windows XP SP3 (32-bit), XP x64, Server 2003
# and later", and `oldest` to the first Windows the claim names, the words
# before its first " (" or ",", such as "Windows XP SP3".
function(readme_windows readme claim oldest)
  file(STRINGS "${readme}" line REGEX "^ *Windows: ")
  if(NOT line MATCHES "Windows: +((Windows [^(,]*[^ (,])[^\r]*)")
    message(FATAL_ERROR "${readme} has no line 'Windows:  Windows <name>...'")
  endif()
  set(${claim} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${oldest} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()
