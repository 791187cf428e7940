# Checks that the documents list every target: each workflow preset of
# PRESETS has a row in CONTRIBUTING's table of presets, and each Linux
# target's downloads, named by its toolchain file's Debian architecture and
# processor, stand in README's table of downloads.
#   cmake -DPRESETS=CMakePresets.json -DCONTRIBUTING=CONTRIBUTING.md -DREADME=README.md
#         -DSOURCE_DIR=dir -P docs_list_the_targets.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PRESETS CONTRIBUTING README SOURCE_DIR)

file(READ "${PRESETS}" presets)
file(READ "${CONTRIBUTING}" contributing)
file(READ "${README}" readme)

# The toolchain file of configure preset `name`, or one it inherits.
function(toolchain_of name out)
  string(JSON count LENGTH "${presets}" configurePresets)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON found GET "${presets}" configurePresets ${index} name)
    if(found STREQUAL name)
      string(JSON toolchain ERROR_VARIABLE none GET "${presets}" configurePresets ${index} toolchainFile)
      string(JSON parent ERROR_VARIABLE orphan GET "${presets}" configurePresets ${index} inherits)
      if(NOT none)
        string(REPLACE "\${sourceDir}" "${SOURCE_DIR}" toolchain "${toolchain}")
      elseif(NOT orphan)
        toolchain_of("${parent}" toolchain)
      else()
        set(toolchain "")
      endif()
      set(${out} "${toolchain}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

string(JSON count LENGTH "${presets}" workflowPresets)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON workflow GET "${presets}" workflowPresets ${index} name)
  if(NOT contributing MATCHES "\n\\| `${workflow}` +\\|")
    failure("${CONTRIBUTING}: the workflow preset ${workflow} has no row in the table of presets")
  endif()
  string(JSON configure GET "${presets}" workflowPresets ${index} steps 0 name)
  toolchain_of(${configure} toolchain)
  if(toolchain)
    unset(STRINGA_DEBIAN_ARCHITECTURE)
    include("${toolchain}")
    if(DEFINED STRINGA_DEBIAN_ARCHITECTURE)
      foreach(download "stringa_<version>_${STRINGA_DEBIAN_ARCHITECTURE}.deb"
                       "stringa-<version>-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz")
        string(FIND "${readme}" "`${download}`" at)
        if(at EQUAL -1)
          failure("${README}: the downloads of ${workflow} do not name `${download}`")
        endif()
      endforeach()
    endif()
  endif()
endforeach()
report_failures("the documents")
