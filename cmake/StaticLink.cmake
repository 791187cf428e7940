# A static link spares the process the loading and relocation of the shared
# C++ runtime, which is most of what a run of this program costs; dropping
# the sections nothing uses keeps the pages it maps, and so its resident
# memory, close to a C program's.
include(CheckCXXSourceCompiles)

set(STRINGA_STATIC_LINK_OPTIONS -static -Wl,--gc-sections)

function(stringa_link_statically target)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${STRINGA_STATIC_LINK_OPTIONS})
  check_cxx_source_compiles("#include <iostream>\nint main() { std::cout << 1; }"
                            STRINGA_CAN_LINK_STATICALLY)
  if(STRINGA_CAN_LINK_STATICALLY)
    target_link_options(${target} PRIVATE ${STRINGA_STATIC_LINK_OPTIONS})
  else()
    message(WARNING
      "A static C++ program does not link here, most likely because the static C and "
      "C++ libraries are missing (on Debian: libc6-dev, libstdc++-12-dev). "
      "Linking ${target} dynamically instead.")
  endif()
endfunction()
