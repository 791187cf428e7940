# Checks the resources of stringa.exe that Windows reads, as it reads them:
#
#   CHECK=manifest   one application manifest (type 24, id 1) that is
#                    well-formed XML and, in the namespaces Windows reads,
#                    depends on no assembly for another processor than
#                    x86, runs the program as the invoking user and names every
#                    Windows from Vista on as supported (Windows XP reads
#                    no such list);
#   CHECK=version    the version resource: a program for 32-bit Windows NT
#                    with no flags, the project's version as numbers
#                    and as text, the expected description, copyright and
#                    names, a Comments line that names the Windows README.txt
#                    names, and a StringFileInfo block whose key is the
#                    language and code page that Translation declares.
#
#   cmake -DCHECK=manifest -DWRESTOOL=wrestool -DXMLLINT=xmllint -DPROGRAM=stringa.exe
#         -DWORK_DIR=dir -P check_windows_resources.cmake
#   cmake -DCHECK=version -DRC_COMPILER=windres -DPROGRAM=stringa.exe -DREADME=README.txt
#         -DVERSION=1.2.3 -DDESCRIPTION=... -DCOPYRIGHT=... -P check_windows_resources.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)
set(failures)

# The supportedOS identifiers, Vista to 10 and 11.
set(supported_os_ids
    e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a
    4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78
    8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)

# The value of an XPath expression over the manifest.
function(xpath expression out)
  execute_process(COMMAND "${XMLLINT}" --xpath "${expression}" "${manifest_file}"
                  OUTPUT_VARIABLE value ERROR_VARIABLE errors RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 AND NOT errors MATCHES "XPath set is empty")
    message(FATAL_ERROR "xmllint could not evaluate ${expression}:\n${errors}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "manifest")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  set(manifest_file "${WORK_DIR}/manifest.xml")
  execute_process(COMMAND "${WRESTOOL}" -l "${PROGRAM}" OUTPUT_VARIABLE resources COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "--type=24 --name=[^ ]+" manifests "${resources}")
  if(NOT manifests STREQUAL "--type=24 --name=1")
    message(FATAL_ERROR "${PROGRAM} must hold one manifest, as resource 1 of type 24; it holds: '${manifests}'")
  endif()
  execute_process(COMMAND "${WRESTOOL}" -x --raw --type=24 --name=1 "${PROGRAM}"
                  OUTPUT_FILE "${manifest_file}" COMMAND_ERROR_IS_FATAL ANY)
  # Windows refuses to start a program whose manifest is not well-formed.
  execute_process(COMMAND "${XMLLINT}" --noout "${manifest_file}" ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM}'s manifest is not well-formed XML:\n${errors}")
  endif()

  set(assembly "/*[local-name()='assembly' and namespace-uri()='urn:schemas-microsoft-com:asm.v1']")
  set(asm_v3 "namespace-uri()='urn:schemas-microsoft-com:asm.v3'")
  xpath("string(${assembly}/@manifestVersion)" manifest_version)
  if(NOT manifest_version STREQUAL "1.0")
    list(APPEND failures "no assembly element of manifestVersion 1.0 in the asm.v1 namespace")
  endif()
  set(level "${assembly}/*[local-name()='trustInfo' and ${asm_v3}]/*[local-name()='security' and ${asm_v3}]")
  string(APPEND level "/*[local-name()='requestedPrivileges' and ${asm_v3}]")
  string(APPEND level "/*[local-name()='requestedExecutionLevel' and ${asm_v3}]")
  xpath("string(${level}/@level)" execution_level)
  xpath("string(${level}/@uiAccess)" ui_access)
  if(NOT execution_level STREQUAL "asInvoker" OR NOT ui_access STREQUAL "false")
    list(APPEND failures "requestedExecutionLevel is level '${execution_level}' uiAccess '${ui_access}', "
                         "not asInvoker and false")
  endif()
  # Windows refuses to start an x86 program that depends on an assembly for
  # another processor.
  xpath("${assembly}/*[local-name()='dependency']/*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity' and not(@processorArchitecture='x86' or @processorArchitecture='*')]/@name"
        foreign_assemblies)
  xpath("count(//*[local-name()='dependentAssembly'])" dependent_assemblies)
  xpath("count(//*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity' and (@processorArchitecture='x86' or @processorArchitecture='*')])"
        x86_assemblies)
  if(NOT dependent_assemblies STREQUAL x86_assemblies)
    list(APPEND failures "the manifest depends on an assembly that is not for x86 or '*': ${foreign_assemblies}")
  endif()
  set(compatibility_v1 "namespace-uri()='urn:schemas-microsoft-com:compatibility.v1'")
  xpath("${assembly}/*[local-name()='compatibility' and ${compatibility_v1}]/*[local-name()='application' and ${compatibility_v1}]/*[local-name()='supportedOS' and ${compatibility_v1}]/@Id"
        ids)
  string(REGEX MATCHALL "Id=\"{[^}\"]*}\"" ids "${ids}")
  string(REGEX REPLACE "Id=\"{([^}\"]*)}\"" "\\1" ids "${ids}")
  if(NOT ids STREQUAL supported_os_ids)
    list(APPEND failures "supportedOS ids are '${ids}', not Vista to 10: '${supported_os_ids}'")
  endif()
elseif(CHECK STREQUAL "version")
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
      list(APPEND failures "${name} is '${found}', not '${expected}' (empty: 0)")
    endif()
  endforeach()

  string(REPLACE "." ", " numbers "${VERSION}, 0")
  foreach(field FILEVERSION PRODUCTVERSION)
    if(NOT rc MATCHES "\n *${field} ([0-9, ]+)\n")
      list(APPEND failures "no ${field}")
    elseif(NOT CMAKE_MATCH_1 STREQUAL numbers)
      list(APPEND failures "${field} is ${CMAKE_MATCH_1}, not ${numbers}")
    endif()
  endforeach()

  # Comments must claim the Windows that README.txt claims.
  readme_windows("${README}" windows oldest)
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
      list(APPEND failures "${name} is '${value}', not '${expected}'")
    endif()
  endforeach()
  version_string(Comments comments)
  string(FIND "${comments}" "${windows};" at)
  if(NOT at EQUAL 0)
    list(APPEND failures "Comments '${comments}' does not begin with README.txt's '${windows};'")
  endif()

  # Windows finds the strings under the key that Translation declares.
  if(NOT rc MATCHES "BLOCK \"StringFileInfo\"[ \t\n]*BEGIN[ \t\n]*BLOCK \"([0-9A-Fa-f]+)\"")
    list(APPEND failures "no StringFileInfo block")
  else()
    set(block_key "${CMAKE_MATCH_1}")
    if(NOT rc MATCHES "VALUE \"Translation\", (0x[0-9a-fA-F]+|[0-9]+), (0x[0-9a-fA-F]+|[0-9]+)")
      list(APPEND failures "no Translation value")
    else()
      math(EXPR language "${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
      math(EXPR code_page "${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
      math(EXPR key "(${language} << 16) | ${code_page} | 0x100000000" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${key}" 3 8 key) # drops "0x1": eight hex digits
      string(TOUPPER "${block_key}" block_key_upper)
      string(TOUPPER "${key}" key)
      if(NOT block_key_upper STREQUAL key)
        list(APPEND failures "StringFileInfo block is '${block_key}', but Translation declares ${key}")
      endif()
    endif()
  endif()
else()
  message(FATAL_ERROR "CHECK must be manifest or version, not '${CHECK}'")
endif()

report_failures("${PROGRAM}")
