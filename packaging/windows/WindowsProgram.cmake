# stringa.exe as a Windows user downloads it: a stripped console program
# that states the oldest Windows it runs on, with a version resource and a
# manifest, zipped with a README and the licence notices of the runtime
# libraries linked into it.

# The Windows floor: the oldest Windows the program runs on, as its version
# and as the words that claim it. Everything else takes it from here: the
# header that Windows' loader reads, the manifest's supported Windows, the
# version resource's Comments, README.txt, and the checks of each; a test
# holds README.md to the claim. Raising it means reviewing the import
# lists in tests/windows for the new floor.
set(STRINGA_WINDOWS_FLOOR 5.1)
set(STRINGA_WINDOWS_FLOOR_CLAIM "Windows XP SP3 (32-bit), XP x64, Server 2003 and later")

enable_language(RC)

# The manifest names as supported each Windows from the floor on.
set(STRINGA_SUPPORTED_OS "")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/supported_os.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/supported_os.txt supported_os REGEX "^[0-9]")
foreach(row IN LISTS supported_os)
  if(row MATCHES "^([0-9.]+) ([0-9a-f-]+) (.+)$" AND NOT CMAKE_MATCH_1 VERSION_LESS STRINGA_WINDOWS_FLOOR)
    string(APPEND STRINGA_SUPPORTED_OS "      <!-- ${CMAKE_MATCH_3} -->\n      <supportedOS Id=\"{${CMAKE_MATCH_2}}\"/>\n")
  endif()
endforeach()
set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
# The build's version in the four numbers that Windows' versions have:
# project()'s three, then the commits since the release (0 for the release
# itself), which sort as the build's version does. (Numbers cannot tell a
# build with changes, or one whose count is not known, from the commit's:
# those tie; the version resource's strings tell them apart.)
set(STRINGA_VERSION_NUMBERS ${PROJECT_VERSION}.${STRINGA_COMMITS_SINCE_RELEASE})
if(STRINGA_COMMITS_SINCE_RELEASE GREATER 65535)
  message(FATAL_ERROR "${STRINGA_COMMITS_SINCE_RELEASE} commits since the release do not fit the 16 bits that "
                      "Windows gives the last number of a version: make a release")
endif()
# The manifest's assemblyIdentity names the program by them.
set(STRINGA_MANIFEST_VERSION ${STRINGA_VERSION_NUMBERS})
set(STRINGA_LEGAL_COPYRIGHT "${STRINGA_COPYRIGHT}. MIT License.")
configure_file(${CMAKE_CURRENT_LIST_DIR}/stringa.manifest.in ${generated_dir}/stringa.manifest @ONLY)

# The version resource takes the build's version, its Comments from the
# floor and its LegalCopyright from LICENSE.
string(REPLACE "." "," version_numbers ${STRINGA_VERSION_NUMBERS})
file(CONFIGURE OUTPUT ${generated_dir}/stringa_version.h @ONLY CONTENT
  "#define STRINGA_VERSION_NUMBERS @version_numbers@
#define STRINGA_VERSION_TEXT \"@STRINGA_PACKAGE_VERSION@\"
#define STRINGA_COMMENTS \"@STRINGA_WINDOWS_FLOOR_CLAIM@; an i686 CPU or later\"
#define STRINGA_LEGAL_COPYRIGHT \"@STRINGA_LEGAL_COPYRIGHT@\"
")
target_sources(stringa PRIVATE ${CMAKE_CURRENT_LIST_DIR}/stringa.rc)
target_include_directories(stringa PRIVATE ${generated_dir})
# windres reports no dependencies: name them, so that a changed manifest or
# version rebuilds the exe.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/stringa.rc PROPERTIES OBJECT_DEPENDS
  "${generated_dir}/stringa.manifest;${generated_dir}/stringa_version.h")

if(MINGW)
  string(REPLACE "." ";" windows_version_parts ${STRINGA_WINDOWS_FLOOR})
  list(GET windows_version_parts 0 windows_major)
  list(GET windows_version_parts 1 windows_minor)
  # (The tests link their known-bad exes with these too.)
  set(STRINGA_WINDOWS_LINK_OPTIONS
    # The floor, in the header where Windows' loader reads it.
    -Wl,--major-os-version,${windows_major} -Wl,--minor-os-version,${windows_minor}
    -Wl,--major-subsystem-version,${windows_major} -Wl,--minor-subsystem-version,${windows_minor}
    # As console programs from Microsoft's own tools are: Remote Desktop
    # sessions run it without their compatibility shims, and Windows from
    # Vista on load it at a random address (ASLR) with its data not
    # executable (DEP). Windows XP ignores these flags.
    -Wl,--tsaware -Wl,--dynamicbase -Wl,--nxcompat
    # The exe that is tested is the exe that ships: stripped when linked,
    # and with no link time in it, so that a rebuild gives the same bytes.
    -s -Wl,--no-insert-timestamp)
  target_link_options(stringa PRIVATE ${STRINGA_WINDOWS_LINK_OPTIONS})
endif()

# The licence notices of what the link puts into the exe: a reviewed text,
# with CR LF line ends. A test holds its sections to the link map, read
# with the table of the components that the bill of materials names.
set(STRINGA_LINKED_COMPONENTS ${CMAKE_CURRENT_LIST_DIR}/linked_components.txt)
set(notices ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
configure_file(${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY-NOTICES.txt ${notices} COPYONLY)
file(READ ${notices} notices_text)
string(REPLACE "\n" "\r\n" notices_text "${notices_text}")
file(WRITE ${notices}.crlf "${notices_text}")
file(COPY_FILE ${notices}.crlf ${notices} ONLY_IF_DIFFERENT)

# What a rebuild must match to give the same bytes: the Debian packages of
# the compiler, of the C++ and GCC runtime and the MinGW-w64 runtime linked
# in, of the linker and windres, and of CMake, which writes the zip, each
# found from the file that runs or is linked. README.txt names them with
# their versions.
include(${PROJECT_SOURCE_DIR}/cmake/LinkedComponents.cmake)
separate_arguments(compiler_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
if(CMAKE_CXX_COMPILER_TARGET)
  list(PREPEND compiler_flags ${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_CXX_COMPILER_TARGET})
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${compiler_flags} -print-file-name=libstdc++.a
                OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_library(STRINGA_MINGW_RUNTIME msvcrt REQUIRED)
set(STRINGA_TOOLCHAIN "")
foreach(tool "Compiler=${CMAKE_CXX_COMPILER}" "Runtime=${cxx_runtime}" "MinGW-w64=${STRINGA_MINGW_RUNTIME}"
             "binutils=${CMAKE_LINKER}" "CMake=${CMAKE_COMMAND}")
  string(REGEX MATCH "^[^=]*" name "${tool}")
  string(REGEX REPLACE "^[^=]*=" "" path "${tool}")
  stringa_debian_package_of("${path}" owner)
  if(owner_package STREQUAL "")
    get_filename_component(owner_package "${path}" NAME)
    set(owner_version "(not installed from a Debian package)")
  endif()
  string(APPEND STRINGA_TOOLCHAIN "\n  ${name}:")
  string(LENGTH "${name}" name_length)
  math(EXPR padding "11 - ${name_length}")
  string(REPEAT " " ${padding} spaces)
  string(APPEND STRINGA_TOOLCHAIN "${spaces}${owner_package} ${owner_version}")
endforeach()

# The zip that ships is GCC's, stringa-<version>-windows-x86.zip. Another
# compiler's, which only checks it, is named after its compiler too
# (stringa-<version>-windows-x86-clang.zip), so that no download bears the
# name of both. README.txt names the zip it is in.
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME windows-x86)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(TOLOWER "-${CMAKE_CXX_COMPILER_ID}" compiler_suffix)
  string(APPEND CPACK_SYSTEM_NAME "${compiler_suffix}")
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${STRINGA_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})

# README.txt names the commit it was built from (STRINGA_COMMIT) and, only
# when the build is that commit's (not one given by -DSTRINGA_COMMIT),
# promises that a rebuild from it gives the same bytes.
if(STRINGA_COMMIT STREQUAL "")
  set(STRINGA_REBUILD_PROMISE
"This stringa.exe was built from sources that name no commit of
stringa's, with this toolchain:
@STRINGA_TOOLCHAIN@")
elseif(STRINGA_COMMIT_IS_CLEAN)
  set(STRINGA_REBUILD_PROMISE
"This stringa.exe was built from commit
@STRINGA_COMMIT@
of stringa's sources, with this toolchain:
@STRINGA_TOOLCHAIN@

Rebuilt from that commit with the same toolchain, it comes out byte for
byte the same (stringa's CONTRIBUTING.md says how).")
elseif(STRINGA_COMMIT_IS_GIVEN)
  set(STRINGA_REBUILD_PROMISE
"This stringa.exe was built from sources given as those of commit
@STRINGA_COMMIT@
of stringa's, which were not checked against it: no rebuild from that
commit is promised to give the same bytes. It was built with this
toolchain:
@STRINGA_TOOLCHAIN@")
else()
  set(STRINGA_REBUILD_PROMISE
"This stringa.exe was built from commit
@STRINGA_COMMIT@
of stringa's sources, with changes that were not committed: no rebuild
from that commit gives the same bytes. It was built with this toolchain:
@STRINGA_TOOLCHAIN@")
endif()
string(CONFIGURE "${STRINGA_REBUILD_PROMISE}" STRINGA_REBUILD_PROMISE @ONLY)
# Twice: NEWLINE_STYLE leaves alone the line ends inside the values it
# puts in, so the second pass, with nothing left to put in, converts them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in README.txt.lf @ONLY)
configure_file(${CMAKE_CURRENT_BINARY_DIR}/README.txt.lf README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF)

install(TARGETS stringa RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${notices}
        DESTINATION .)
