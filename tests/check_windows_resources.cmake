# Checks the resources of stringa.exe that Windows reads: a version resource
# with the project's version (the Details tab of the file's Properties), and
# a manifest that runs it as the invoking user and names every Windows from
# the oldest supported one on. Reads them with wrestool (Debian's icoutils).
#
#   cmake -DPROGRAM=stringa.exe -DVERSION=1.2.3 -DWINDOWS_VERSION=6.0 -DWORK_DIR=dir
#         -P check_windows_resources.cmake

cmake_minimum_required(VERSION 3.25)

find_program(WRESTOOL wrestool REQUIRED)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures)

# The supportedOS identifiers of each Windows, oldest first.
set(supported_os_6.0 e2011457-1546-43c5-a5fe-008deee3d3f0) # Vista
set(supported_os_6.1 35138b9a-5d96-4fbd-8e2d-a2440225f93a) # 7
set(supported_os_6.2 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38) # 8
set(supported_os_6.3 1f676c76-80e1-4239-95bb-83d0f6d0da78) # 8.1
set(supported_os_10.0 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a) # 10 and 11
set(windows_versions 6.0 6.1 6.2 6.3 10.0)

# Extracts the resource of one type (a number) into a file.
function(extract type file)
  execute_process(COMMAND "${WRESTOOL}" -x --raw --type=${type} "${PROGRAM}"
                  OUTPUT_FILE "${file}" RESULT_VARIABLE status)
  file(SIZE "${file}" size)
  if(NOT status EQUAL 0 OR size EQUAL 0)
    set(failures ${failures} "has no resource of type ${type}" PARENT_SCOPE)
  endif()
endfunction()

# The manifest (type 24).
extract(24 "${WORK_DIR}/manifest.xml")
file(READ "${WORK_DIR}/manifest.xml" manifest)
if(NOT manifest MATCHES "<requestedExecutionLevel level=\"asInvoker\"")
  list(APPEND failures "manifest does not request the asInvoker execution level")
endif()
list(FIND windows_versions "${WINDOWS_VERSION}" oldest)
if(oldest EQUAL -1)
  list(APPEND failures "no supportedOS identifier known for Windows ${WINDOWS_VERSION}")
else()
  list(SUBLIST windows_versions ${oldest} -1 supported)
  foreach(version IN LISTS supported)
    if(NOT manifest MATCHES "<supportedOS Id=\"{${supported_os_${version}}}\"/>")
      list(APPEND failures "manifest does not name Windows ${version} as supported")
    endif()
  endforeach()
endif()

# The version resource (type 16) keeps its strings in UTF-16LE: look for
# each name and value in that form, a name's value following it.
extract(16 "${WORK_DIR}/version.bin")
file(READ "${WORK_DIR}/version.bin" version_hex HEX)
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
foreach(entry "FileDescription=" "ProductName=stringa" "OriginalFilename=stringa.exe"
              "FileVersion=${VERSION}" "ProductVersion=${VERSION}")
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" value "${entry}")
  utf16_hex("${name}" name_hex)
  utf16_hex("${value}" value_hex)
  # Entries are padded to 32-bit boundaries after the name's terminating NUL.
  if(NOT version_hex MATCHES "${name_hex}0000(0000)?${value_hex}")
    list(APPEND failures "version resource has no ${name} '${value}'")
  endif()
endforeach()

# The fixed part of the version resource holds the version as numbers.
string(REPLACE "." ";" numbers "${VERSION}.0")
list(GET numbers 0 major)
list(GET numbers 1 minor)
list(GET numbers 2 patch)
math(EXPR most "(${major} << 16) | ${minor}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR least "(${patch} << 16)" OUTPUT_FORMAT HEXADECIMAL)
# VS_FIXEDFILEINFO starts with its signature 0xFEEF04BD, then its structure
# version, then FileVersionMS and FileVersionLS, all little-endian.
function(le32_hex value out)
  string(REGEX REPLACE "^0x" "" digits "${value}")
  string(LENGTH "${digits}" length)
  math(EXPR pad "8 - ${length}")
  string(REPEAT "0" ${pad} zeros)
  set(digits "${zeros}${digits}")
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" le "${digits}")
  string(TOLOWER "${le}" le)
  set(${out} "${le}" PARENT_SCOPE)
endfunction()
le32_hex(${most} most_hex)
le32_hex(${least} least_hex)
if(NOT version_hex MATCHES "bd04effe........${most_hex}${least_hex}${most_hex}${least_hex}")
  list(APPEND failures "version resource's numbers are not ${VERSION}.0 for both file and product")
endif()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${PROGRAM}:\n${report}")
endif()
