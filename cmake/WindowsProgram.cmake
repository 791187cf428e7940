# stringa.exe as a Windows user downloads it: a stripped console program
# that states the oldest Windows it runs on, with a version resource and a
# manifest, zipped with a README and the licence notices of the runtime
# libraries linked into it.

# The oldest Windows the program runs on. The posix-threads runtime that
# MinGW-w64 links in calls GetTickCount64, which Windows has only from Vista
# on; the tests check every import against this version.
set(STRINGA_WINDOWS_VERSION 6.0)
set(STRINGA_WINDOWS_NAME "Windows Vista")
set(STRINGA_WINDOWS_CPU "an x86 CPU of the Pentium Pro class (i686) or later; SSE is not needed")

enable_language(RC)

# The version resource takes its numbers from project().
set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${generated_dir}/stringa_version.h @ONLY CONTENT
  "#define STRINGA_VERSION_NUMBERS @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0\n#define STRINGA_VERSION_TEXT \"@PROJECT_VERSION@\"\n")
target_sources(stringa PRIVATE src/stringa.rc)
target_include_directories(stringa PRIVATE ${generated_dir})

if(MINGW)
  string(REPLACE "." ";" windows_version_parts ${STRINGA_WINDOWS_VERSION})
  list(GET windows_version_parts 0 windows_major)
  list(GET windows_version_parts 1 windows_minor)
  target_link_options(stringa PRIVATE
    # The oldest Windows, in the header where Windows' loader reads it.
    -Wl,--major-os-version,${windows_major} -Wl,--minor-os-version,${windows_minor}
    -Wl,--major-subsystem-version,${windows_major} -Wl,--minor-subsystem-version,${windows_minor}
    # The exe that is tested is the exe that ships: stripped when linked,
    # and with no link time in it, so that a rebuild gives the same bytes.
    -s -Wl,--no-insert-timestamp)
endif()

include(cmake/RuntimeNotices.cmake)
stringa_write_runtime_notices(${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)

configure_file(packaging/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS stringa RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
        DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME windows-x86)
