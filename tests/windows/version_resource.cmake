# Checks PROGRAM's version resource as Windows reads it: a program for
# 32-bit Windows NT with no flags, the project's version as numbers and as
# text, the expected description, copyright and names, a Comments line
# that starts with the Windows floor's claim, and a StringFileInfo block
# whose key is the language and code page that Translation declares.
#   cmake -DRC_COMPILER=windres -DPROGRAM=stringa.exe -DVERSION=1.2.3 -DDESCRIPTION=...
#         -DCOPYRIGHT=... -DWINDOWS_FLOOR_CLAIM=... -P version_resource.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(RC_COMPILER PROGRAM VERSION DESCRIPTION COPYRIGHT WINDOWS_FLOOR_CLAIM)

execute_process(COMMAND "${RC_COMPILER}" -i "${PROGRAM}" -O rc OUTPUT_VARIABLE rc COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\n[0-9]+ VERSIONINFO" version_resources "${rc}")
list(LENGTH version_resources count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} holds ${count} version resources, not one")
endif()

# What Windows reads the file as: a program (VFT_APP), for 32-bit
# Windows NT (VOS_NT_WINDOWS32), with no flags such as VS_FF_DEBUG.
# windres leaves out a field that is 0.
foreach(field "FILEOS=0x40004" "FILETYPE=0x1" "FILEFLAGS=" "FILESUBTYPE=")
  string(REGEX REPLACE "=.*" "" name "${field}")
  string(REGEX REPLACE "^[^=]*=" "" expected "${field}")
  set(found "")
  if(rc MATCHES "\n *${name} ([^\n]*)\n")
    set(found "${CMAKE_MATCH_1}")
  endif()
  if(found STREQUAL "0x0")
    set(found "")
  endif()
  if(NOT found STREQUAL expected)
    failure("${name} is '${found}', not '${expected}' (empty: 0)")
  endif()
endforeach()

string(REPLACE "." ", " numbers "${VERSION}, 0")
foreach(field FILEVERSION PRODUCTVERSION)
  if(NOT rc MATCHES "\n *${field} ([0-9, ]+)\n")
    failure("no ${field}")
  elseif(NOT CMAKE_MATCH_1 STREQUAL numbers)
    failure("${field} is ${CMAKE_MATCH_1}, not ${numbers}")
  endif()
endforeach()

# A string of the version resource; empty when it has none.
function(version_string name out)
  set(value "")
  if(rc MATCHES "VALUE \"${name}\", \"([^\"]*)\"")
    set(value "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

foreach(entry "FileVersion=${VERSION}" "ProductVersion=${VERSION}" "FileDescription=${DESCRIPTION}"
              "LegalCopyright=${COPYRIGHT}" "InternalName=stringa" "OriginalFilename=stringa.exe"
              "ProductName=stringa")
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" expected "${entry}")
  version_string(${name} value)
  if(NOT value STREQUAL expected)
    failure("${name} is '${value}', not '${expected}'")
  endif()
endforeach()
version_string(Comments comments)
string(FIND "${comments}" "${WINDOWS_FLOOR_CLAIM};" at)
if(NOT at EQUAL 0)
  failure("Comments '${comments}' does not begin with the Windows floor's claim: '${WINDOWS_FLOOR_CLAIM};'")
endif()

# Windows finds the strings under the key that Translation declares.
if(NOT rc MATCHES "BLOCK \"StringFileInfo\"[ \t\n]*BEGIN[ \t\n]*BLOCK \"([0-9A-Fa-f]+)\"")
  failure("no StringFileInfo block")
else()
  set(block_key "${CMAKE_MATCH_1}")
  if(NOT rc MATCHES "VALUE \"Translation\", (0x[0-9a-fA-F]+|[0-9]+), (0x[0-9a-fA-F]+|[0-9]+)")
    failure("no Translation value")
  else()
    math(EXPR language "${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR code_page "${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR key "(${language} << 16) | ${code_page} | 0x100000000" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${key}" 3 8 key) # drops "0x1": eight hex digits
    string(TOUPPER "${block_key}" block_key_upper)
    string(TOUPPER "${key}" key)
    if(NOT block_key_upper STREQUAL key)
      failure("StringFileInfo block is '${block_key}', but Translation declares ${key}")
    endif()
  endif()
endif()
report_failures("${PROGRAM}")
