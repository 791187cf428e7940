# stringa.exe as a Windows user downloads it: a stripped console program
# that states the oldest Windows it runs on, with a version resource and a
# manifest, zipped with a README and the licence notices of the runtime
# libraries linked into it.

# The oldest Windows the program runs on, Windows XP SP3 (5.1), as the
# header tells Windows' loader. README.txt and the version resource name it
# in words; the tests check the header and every import against those.
set(STRINGA_WINDOWS_VERSION 5.1)

enable_language(RC)

# The version resource takes its numbers from project().
set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${generated_dir}/stringa_version.h @ONLY CONTENT
  "#define STRINGA_VERSION_NUMBERS @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0\n#define STRINGA_VERSION_TEXT \"@PROJECT_VERSION@\"\n")
target_sources(stringa PRIVATE src/stringa.rc)
target_include_directories(stringa PRIVATE ${generated_dir})
# windres reports no dependencies: name them, so that a changed manifest or
# version rebuilds the exe.
set_source_files_properties(src/stringa.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/src/stringa.manifest;${generated_dir}/stringa_version.h")

if(MINGW)
  string(REPLACE "." ";" windows_version_parts ${STRINGA_WINDOWS_VERSION})
  list(GET windows_version_parts 0 windows_major)
  list(GET windows_version_parts 1 windows_minor)
  target_link_options(stringa PRIVATE
    # The oldest Windows, in the header where Windows' loader reads it.
    -Wl,--major-os-version,${windows_major} -Wl,--minor-os-version,${windows_minor}
    -Wl,--major-subsystem-version,${windows_major} -Wl,--minor-subsystem-version,${windows_minor}
    # As console programs from Microsoft's own tools are: Remote Desktop
    # sessions run it without their compatibility shims.
    -Wl,--tsaware
    # The exe that is tested is the exe that ships: stripped when linked,
    # and with no link time in it, so that a rebuild gives the same bytes.
    -s -Wl,--no-insert-timestamp
    # Where each part of the exe comes from: the tests and the licence
    # notices read it.
    -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/stringa.map)
endif()

# The licence notices of what the link put into the exe, written anew from
# the link map each time the exe is linked.
add_custom_command(TARGET stringa POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DMAP=${CMAKE_CURRENT_BINARY_DIR}/stringa.map
          -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
          -DNAME=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/runtime_notices.cmake
  BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
  VERBATIM)

# README.txt names the commit it was built from (STRINGA_COMMIT), for the
# rebuild check.
configure_file(packaging/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF)

install(TARGETS stringa RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
              ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
        DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME windows-x86)
