# Stops configuring where a Debian package that the target needs (the
# STRINGA_TARGET_PACKAGES of the toolchain file that includes this one) is
# not installed, and names what to install. Scripts that only read a
# preset's facts (cmake -P cmake/preset_facts.cmake, the documents' check)
# read them on any machine, with or without the target's tools; so does a
# machine without dpkg, whose tools are its builder's to find. (The
# configuring asks once: CMake reads the toolchain file again for each
# compiler check, which needs not ask.)
if(CMAKE_SCRIPT_MODE_FILE OR CMAKE_IN_TRY_COMPILE)
  return()
endif()
set(missing "")
foreach(package IN LISTS STRINGA_TARGET_PACKAGES)
  execute_process(COMMAND dpkg-query -W -f=\${Status} ${package} OUTPUT_VARIABLE status ERROR_QUIET
                  RESULT_VARIABLE queried)
  if(queried MATCHES "^[0-9]+$" AND NOT status MATCHES " ok installed$")
    list(APPEND missing ${package})
  endif()
endforeach()
if(missing)
  list(JOIN missing " " missing)
  set(add_architecture "")
  if(missing MATCHES ":")
    set(add_architecture " (a name:arch needs `sudo dpkg --add-architecture arch` first)")
  endif()
  message(FATAL_ERROR "${CMAKE_TOOLCHAIN_FILE} builds with packages that are not installed: ${missing}. "
                      "Install them${add_architecture}, then configure again:\n  sudo apt-get install -y ${missing}")
endif()
