# Reading CMakePresets.json, for the scripts that need a preset's facts (the
# gate's cmake/preset_facts.cmake and the documents' check): one reader, so
# that both read `inherits` as CMake does, a name or a list of names, the
# earlier one preferred.

# Sets `out` to the index of the member named `name` in the array `kind`
# of the presets JSON `presets`, or fails.
function(stringa_preset_index presets kind name out)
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

# Sets `out` to the names of the configure presets that `name` inherits,
# in the order CMake prefers them.
function(stringa_preset_parents presets name out)
  stringa_preset_index("${presets}" configurePresets "${name}" index)
  set(parents "")
  string(JSON type ERROR_VARIABLE none TYPE "${presets}" configurePresets ${index} inherits)
  if(type STREQUAL "STRING")
    string(JSON parents GET "${presets}" configurePresets ${index} inherits)
  elseif(type STREQUAL "ARRAY")
    string(JSON count LENGTH "${presets}" configurePresets ${index} inherits)
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(at RANGE ${last})
        string(JSON parent GET "${presets}" configurePresets ${index} inherits ${at})
        list(APPEND parents "${parent}")
      endforeach()
    endif()
  endif()
  set(${out} "${parents}" PARENT_SCOPE)
endfunction()

# Sets `out` to the toolchain file of configure preset `name` (its own, or
# the first that its parents give, depth first), with ${sourceDir} as
# `source_dir`; empty where none names one.
function(stringa_preset_toolchain presets name source_dir out)
  stringa_preset_index("${presets}" configurePresets "${name}" index)
  string(JSON toolchain ERROR_VARIABLE none GET "${presets}" configurePresets ${index} toolchainFile)
  if(none)
    set(toolchain "")
    stringa_preset_parents("${presets}" "${name}" parents)
    foreach(parent IN LISTS parents)
      stringa_preset_toolchain("${presets}" "${parent}" "${source_dir}" toolchain)
      if(toolchain)
        break()
      endif()
    endforeach()
  endif()
  string(REPLACE "\${sourceDir}" "${source_dir}" toolchain "${toolchain}")
  set(${out} "${toolchain}" PARENT_SCOPE)
endfunction()

# Sets `out` to the configure preset that workflow `name` starts with.
function(stringa_workflow_configure presets name out)
  stringa_preset_index("${presets}" workflowPresets "${name}" index)
  string(JSON configure GET "${presets}" workflowPresets ${index} steps 0 name)
  set(${out} "${configure}" PARENT_SCOPE)
endfunction()
