# Prints a fact of the workflow preset PRESET, read from CMakePresets.json
# and the toolchain file of its configure preset, for the gate and for
# whoever sets up a machine to build it:
#   cmake -DPRESET=linux-armhf -DFACT=packages -P cmake/preset_facts.cmake
# FACT is one of
#   configure  the configure preset that the workflow starts with, which
#              builds into build/<configure>
#   packages   the Debian packages that the target needs beyond README.md's
#              install line (its toolchain file's STRINGA_TARGET_PACKAGES),
#              one a line; a package of another architecture than the
#              host's (name:arch) needs `dpkg --add-architecture arch` first
#   cmake [-DPRESETS_FILE=file] ... reads another file than the project's
#   CMakePresets.json (its ${sourceDir} is the file's folder)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PresetsReader.cmake)
if(NOT PRESETS_FILE)
  get_filename_component(PRESETS_FILE "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" ABSOLUTE)
endif()
get_filename_component(source_dir "${PRESETS_FILE}" DIRECTORY)
file(READ "${PRESETS_FILE}" presets)

# Prints `text` on a line of standard output.
function(print text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}")
endfunction()

stringa_workflow_configure("${presets}" "${PRESET}" configure)
if(FACT STREQUAL "configure")
  print("${configure}")
elseif(FACT STREQUAL "packages")
  stringa_preset_toolchain("${presets}" "${configure}" "${source_dir}" toolchain)
  if(toolchain)
    include("${toolchain}")
    foreach(package IN LISTS STRINGA_TARGET_PACKAGES)
      print("${package}")
    endforeach()
  endif()
else()
  message(FATAL_ERROR "-DFACT= must be configure or packages, not '${FACT}'")
endif()
