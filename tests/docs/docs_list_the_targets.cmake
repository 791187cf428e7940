# Checks that the documents list every target: each workflow preset of
# PRESETS has a row in CONTRIBUTING's table of presets, and each Linux
# target's downloads, named by its toolchain file's Debian architecture and
# processor, stand in README's table of downloads.
#   cmake -DPRESETS=CMakePresets.json -DCONTRIBUTING=CONTRIBUTING.md -DREADME=README.md
#         -DSOURCE_DIR=dir -P docs_list_the_targets.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/PresetsReader.cmake)
require_values(PRESETS CONTRIBUTING README SOURCE_DIR)

file(READ "${PRESETS}" presets)
file(READ "${CONTRIBUTING}" contributing)
file(READ "${README}" readme)

string(JSON count LENGTH "${presets}" workflowPresets)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON workflow GET "${presets}" workflowPresets ${index} name)
  if(NOT contributing MATCHES "\n\\| `${workflow}` +\\|")
    failure("${CONTRIBUTING}: the workflow preset ${workflow} has no row in the table of presets")
  endif()
  stringa_workflow_configure("${presets}" "${workflow}" configure)
  stringa_preset_toolchain("${presets}" "${configure}" "${SOURCE_DIR}" toolchain)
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
