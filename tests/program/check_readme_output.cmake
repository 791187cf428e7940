# Checks that each README shows, under its "What it prints" heading, exactly
# the lines that the program prints: in a fenced block in Markdown, as the
# first run of lines indented by four spaces in plain text. A man page
# shows them in the first .nf block of its DESCRIPTION.
#
#   cmake -DREADMES="path=name;..." -DCOMMAND_FILE=file -P check_readme_output.cmake
#
# COMMAND_FILE holds the command: [emulator...] program
#
# Each entry of READMES is a README's path and, after "=", the name of the
# file to mend when it is wrong (a template, for a README made from one).

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
given_command(command)

execute_process(COMMAND ${command} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  shown_command(command_shown "${command}")
  message(FATAL_ERROR "${command_shown} exited with '${status}'")
endif()
string(REPLACE "\r\n" "\n" printed "${printed}")

foreach(entry IN LISTS READMES)
  string(REGEX REPLACE "=.*" "" readme "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" source "${entry}")
  file(STRINGS "${readme}" lines)
  set(shown "")
  set(state before_heading)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\r$" "" line "${line}")
    if(state STREQUAL "before_heading")
      if(line MATCHES "What it prints" OR line STREQUAL ".SH DESCRIPTION")
        set(state before_block)
      endif()
    elseif(state STREQUAL "before_block" AND line STREQUAL ".nf")
      set(state in_man_block)
    elseif(state STREQUAL "in_man_block")
      if(line STREQUAL ".fi")
        break()
      endif()
      string(REPLACE "\\(aq" "'" line "${line}")
      string(REPLACE "\\-" "-" line "${line}")
      string(APPEND shown "${line}\n")
    elseif(state STREQUAL "before_block")
      if(line STREQUAL "```")
        set(state in_fence)
      elseif(line MATCHES "^    (.*)$")
        string(APPEND shown "${CMAKE_MATCH_1}\n")
        set(state in_indented)
      endif()
    elseif(state STREQUAL "in_fence")
      if(line STREQUAL "```")
        break()
      endif()
      string(APPEND shown "${line}\n")
    elseif(state STREQUAL "in_indented")
      if(NOT line MATCHES "^    (.*)$")
        break()
      endif()
      string(APPEND shown "${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(state STREQUAL "before_heading")
    failure("${source} has no \"What it prints\" heading")
  elseif(NOT shown STREQUAL printed)
    failure("${source} shows:\n${shown}  but the program prints:\n${printed}")
  endif()
endforeach()

report_failures("The READMEs")
