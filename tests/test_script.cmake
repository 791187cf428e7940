# What the test scripts share. They run as
#   cmake -D... -P script.cmake [-- command...]
# and gather what is wrong in the list `failures`.

# Sets `out` to the command given after the "--".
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
  if(NOT command)
    message(FATAL_ERROR "no program given after --")
  endif()
  set(${out} "${command}" PARENT_SCOPE)
endfunction()

# Fails the test with every entry of `failures`, one a line, under `subject`.
macro(report_failures subject)
  if(failures)
    list(JOIN failures "\n" report)
    message(FATAL_ERROR "${subject}:\n${report}")
  endif()
endmacro()

# Sets `out` to the oldest Windows that README.txt names on its line
# "Windows:  <name> or later (...)", such as "Windows XP SP3".
function(readme_oldest_windows readme out)
  file(STRINGS "${readme}" line REGEX "^ *Windows: ")
  if(NOT line MATCHES "Windows: +(.+) or later")
    message(FATAL_ERROR "${readme} has no line 'Windows:  <name> or later'")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
