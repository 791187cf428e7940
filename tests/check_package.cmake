# Checks what cpack made from this build, as its users get it:
#
#   CHECK=checksums         each package has a .sha256 beside it that holds
#                           its SHA-256 and its name;
#   CHECK=zip_contents      the Windows zip holds one folder with stringa.exe,
#                           README.txt, LICENSE.txt and
#                           THIRD-PARTY-NOTICES.txt, and nothing else;
#   CHECK=zip_exe           its stringa.exe is the tested one, byte for byte;
#   CHECK=zip_crlf          its text files end every line with CR LF;
#   CHECK=deb_contents      the .deb holds the program, its man page and its
#                           documents, and nothing else;
#   CHECK=deb_runs          the program unpacked from the .deb prints the
#                           expected output;
#   CHECK=lintian           lintian finds no error and no warning in it;
#   CHECK=tarball_contents  the tarball holds the same files as the .deb;
#   CHECK=install           `cmake --install` puts the same files in place.
#
#   cmake -DCHECK=... -DPACKAGE_DIR=dir -DPROGRAM=stringa -DEXPECTED=expected_output.txt
#         -DWORK_DIR=dir [-DDPKG_DEB=dpkg-deb] [-DLINTIAN=lintian] [-DBUILD_DIR=dir]
#         -P check_package.cmake -- [emulator...]

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)
set(failures)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# The emulator the program runs under, if any, given after "--".
command_after_separator(emulator OPTIONAL)

# The files of a Linux package, under the folder it installs into.
set(linux_files bin/stringa share/doc/stringa/README.md share/doc/stringa/changelog.gz
                share/doc/stringa/copyright share/lintian/overrides/stringa share/man/man1/stringa.1.gz)

# Sets `out` to the one package in PACKAGE_DIR whose name matches `pattern`.
function(the_package pattern out)
  file(GLOB found "${PACKAGE_DIR}/${pattern}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${PACKAGE_DIR} holds ${count} packages named ${pattern}, not one: ${found}")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Unpacks into WORK_DIR the one package whose name matches `pattern` and
# ends in `extension`, and sets `out_package` to its path and `out_folder`
# to its name without the extension, the folder an archive holds.
function(unpack_package pattern extension out_package out_folder)
  the_package("${pattern}${extension}" package)
  get_filename_component(name "${package}" NAME)
  string(LENGTH "${name}" name_length)
  string(LENGTH "${extension}" extension_length)
  math(EXPR folder_length "${name_length} - ${extension_length}")
  string(SUBSTRING "${name}" 0 ${folder_length} folder)
  file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${WORK_DIR}")
  set(${out_package} "${package}" PARENT_SCOPE)
  set(${out_folder} "${folder}" PARENT_SCOPE)
endfunction()

# Appends to `failures` unless the sorted lists `found` and `expected` agree.
macro(compare_files what found expected)
  set(found_sorted ${found})
  list(SORT found_sorted)
  if(NOT found_sorted STREQUAL "${expected}")
    list(JOIN found_sorted "\n    " found_shown)
    list(JOIN expected "\n    " expected_shown)
    list(APPEND failures "${what} holds:\n    ${found_shown}\n  not:\n    ${expected_shown}")
  endif()
endmacro()

if(CHECK STREQUAL "checksums")
  file(GLOB packages "${PACKAGE_DIR}/*.zip" "${PACKAGE_DIR}/*.deb" "${PACKAGE_DIR}/*.tar.gz")
  if(NOT packages)
    list(APPEND failures "no package found")
  endif()
  foreach(package IN LISTS packages)
    get_filename_component(name "${package}" NAME)
    file(SHA256 "${package}" actual)
    set(listed "(none)")
    if(EXISTS "${package}.sha256")
      file(READ "${package}.sha256" listed)
    endif()
    if(NOT listed STREQUAL "${actual}  ${name}\n")
      list(APPEND failures "${name}.sha256 holds '${listed}', not '${actual}  ${name}'")
    endif()
  endforeach()
  report_failures("${PACKAGE_DIR}")
elseif(CHECK STREQUAL "install")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE found RELATIVE "${WORK_DIR}" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
  compare_files("the install" "${found}" "${linux_files}")
  report_failures("cmake --install ${BUILD_DIR}")
elseif(CHECK MATCHES "^zip_")
  unpack_package("stringa-*-windows-x86" .zip zip folder)
  set(texts README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
  if(CHECK STREQUAL "zip_contents")
    file(GLOB_RECURSE found RELATIVE "${WORK_DIR}" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
    compare_files("it" "${found}"
                  "${folder}/LICENSE.txt;${folder}/README.txt;${folder}/THIRD-PARTY-NOTICES.txt;${folder}/stringa.exe")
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
  else()
    message(FATAL_ERROR "unknown CHECK '${CHECK}'")
  endif()
  report_failures("${zip}")
elseif(CHECK MATCHES "^deb_|^lintian$")
  the_package("stringa_*.deb" deb)
  if(CHECK STREQUAL "deb_contents")
    execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${WORK_DIR}" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE found RELATIVE "${WORK_DIR}/usr" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
    compare_files("it" "${found}" "${linux_files}")
  elseif(CHECK STREQUAL "deb_runs")
    execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${WORK_DIR}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${emulator} "${WORK_DIR}/usr/bin/stringa" OUTPUT_VARIABLE printed
                    RESULT_VARIABLE status)
    file(READ "${EXPECTED}" expected)
    if(NOT status STREQUAL "0" OR NOT printed STREQUAL expected)
      list(APPEND failures "its usr/bin/stringa exited with '${status}' and printed:\n${printed}"
                           "where tests/expected_output.txt holds:\n${expected}")
    endif()
  elseif(CHECK STREQUAL "lintian")
    execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${deb}" OUTPUT_VARIABLE found
                    ERROR_VARIABLE found RESULT_VARIABLE status)
    string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" found "${found}")
    if(NOT status EQUAL 0 OR found MATCHES "(^|\n)[EW]: ")
      list(APPEND failures "lintian exited with '${status}':\n${found}")
    endif()
  endif()
  report_failures("${deb}")
elseif(CHECK STREQUAL "tarball_contents")
  unpack_package("stringa-*-linux-*" .tar.gz tarball folder)
  file(GLOB_RECURSE found RELATIVE "${WORK_DIR}/${folder}" LIST_DIRECTORIES FALSE "${WORK_DIR}/*")
  compare_files("it" "${found}" "${linux_files}")
  report_failures("${tarball}")
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
