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
cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(READ "${source_dir}/CMakePresets.json" presets)

# Prints `text` on a line of standard output.
function(print text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}")
endfunction()

# Sets `out` to the index of the member named `name` in the array `kind`.
function(preset_index kind name out)
  string(JSON count LENGTH "${presets}" ${kind})
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON found GET "${presets}" ${kind} ${index} name)
    if(found STREQUAL name)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "CMakePresets.json has no ${kind} entry named '${name}'")
endfunction()

preset_index(workflowPresets "${PRESET}" workflow)
string(JSON configure GET "${presets}" workflowPresets ${workflow} steps 0 name)
if(FACT STREQUAL "configure")
  print("${configure}")
elseif(FACT STREQUAL "packages")
  # The toolchain file, where the preset or one it inherits from names one.
  set(toolchain "")
  set(name ${configure})
  while(name AND NOT toolchain)
    preset_index(configurePresets ${name} index)
    string(JSON toolchain ERROR_VARIABLE missing GET "${presets}" configurePresets ${index} toolchainFile)
    string(JSON name ERROR_VARIABLE no_parent GET "${presets}" configurePresets ${index} inherits)
    if(missing)
      set(toolchain "")
    endif()
    if(no_parent)
      set(name "")
    endif()
  endwhile()
  if(toolchain)
    string(REPLACE "\${sourceDir}" "${source_dir}" toolchain "${toolchain}")
    include("${toolchain}")
    foreach(package IN LISTS STRINGA_TARGET_PACKAGES)
      print("${package}")
    endforeach()
  endif()
else()
  message(FATAL_ERROR "-DFACT= must be configure or packages, not '${FACT}'")
endif()
