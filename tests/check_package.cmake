# Checks what cpack made from this build, as its users get it:
#
#   CHECK=zip_contents   the Windows zip holds one folder with stringa.exe,
#                        README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt,
#                        and nothing else;
#   CHECK=zip_exe        its stringa.exe is the tested one, byte for byte;
#   CHECK=zip_crlf       its text files end every line with CR LF;
#   CHECK=zip_checksum   the .sha256 beside it holds its SHA-256 and name;
#   CHECK=install        `cmake --install` puts stringa in bin/ and the README
#                        and licence in share/doc/stringa/.
#
#   cmake -DCHECK=... -DPACKAGE_DIR=dir -DPROGRAM=stringa.exe -DWORK_DIR=dir
#         [-DBUILD_DIR=dir] -P check_package.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)
set(failures)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

if(CHECK STREQUAL "install")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  foreach(file bin/stringa share/doc/stringa/README.md share/doc/stringa/LICENSE)
    if(NOT EXISTS "${WORK_DIR}/${file}")
      list(APPEND failures "the install has no ${file}")
    endif()
  endforeach()
  report_failures("cmake --install ${BUILD_DIR}")
  return()
endif()

file(GLOB zips "${PACKAGE_DIR}/stringa-*-windows-x86.zip")
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${PACKAGE_DIR} holds ${count} Windows zips, not one: ${zips}")
endif()
get_filename_component(zip_name "${zips}" NAME)
string(REGEX REPLACE "\\.zip$" "" folder "${zip_name}")
file(ARCHIVE_EXTRACT INPUT "${zips}" DESTINATION "${WORK_DIR}")
set(texts README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)

if(CHECK STREQUAL "zip_contents")
  file(GLOB_RECURSE found RELATIVE "${WORK_DIR}" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
  list(SORT found)
  set(expected ${folder}/LICENSE.txt ${folder}/README.txt ${folder}/THIRD-PARTY-NOTICES.txt ${folder}/stringa.exe)
  if(NOT found STREQUAL expected)
    list(APPEND failures "holds '${found}', not '${expected}'")
  endif()
elseif(CHECK STREQUAL "zip_exe")
  file(SHA256 "${PROGRAM}" tested)
  file(SHA256 "${WORK_DIR}/${folder}/stringa.exe" zipped)
  if(NOT zipped STREQUAL tested)
    list(APPEND failures "its stringa.exe is not the tested ${PROGRAM}")
  endif()
elseif(CHECK STREQUAL "zip_crlf")
  foreach(text IN LISTS texts)
    # Read as bytes, one "xx " each: read as text, CR LF becomes LF.
    file(READ "${WORK_DIR}/${folder}/${text}" bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    string(REGEX MATCHALL "0a " line_feeds "${bytes}")
    string(REGEX MATCHALL "0d " carriage_returns "${bytes}")
    string(REGEX MATCHALL "0d 0a " line_ends "${bytes}")
    list(LENGTH line_feeds lf_count)
    list(LENGTH carriage_returns cr_count)
    list(LENGTH line_ends crlf_count)
    if(crlf_count EQUAL 0 OR NOT lf_count EQUAL crlf_count OR NOT cr_count EQUAL crlf_count)
      list(APPEND failures "${text} has ${lf_count} LF and ${cr_count} CR, but ${crlf_count} CR LF")
    endif()
  endforeach()
elseif(CHECK STREQUAL "zip_checksum")
  file(SHA256 "${zips}" actual)
  file(READ "${zips}.sha256" listed)
  if(NOT listed MATCHES "^${actual}  ${zip_name}\n$")
    list(APPEND failures "${zip_name}.sha256 holds '${listed}', not '${actual}  ${zip_name}'")
  endif()
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()

report_failures("${zips}")
