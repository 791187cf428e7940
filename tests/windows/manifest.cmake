# Checks PROGRAM's application manifest as Windows reads it: one manifest
# (type 24, id 1) that is well-formed XML (Windows refuses to start a
# program whose manifest is not) and, in the namespaces Windows reads,
# depends on no assembly for another processor than x86, runs the program
# as the invoking user and names as supported exactly the Windows of
# SUPPORTED_OS from WINDOWS_FLOOR on.
#   cmake -DPYTHON=python3 -DEXE_CHECKER=check_exe.py -DXMLLINT=xmllint -DPROGRAM=stringa.exe -DWORK_DIR=dir
#         -DSUPPORTED_OS=supported_os.txt -DWINDOWS_FLOOR=5.1 -P manifest.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(PYTHON EXE_CHECKER XMLLINT PROGRAM WORK_DIR SUPPORTED_OS WINDOWS_FLOOR VERSION)

# The ids of the Windows from the floor on: each line of SUPPORTED_OS is
# "<version> <id> <name>".
read_list("${SUPPORTED_OS}" rows)
set(expected_ids)
foreach(row IN LISTS rows)
  string(REGEX REPLACE " .*" "" version "${row}")
  if(NOT version VERSION_LESS WINDOWS_FLOOR)
    string(REGEX REPLACE "^[^ ]+ ([^ ]+).*" "\\1" id "${row}")
    list(APPEND expected_ids "${id}")
  endif()
endforeach()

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

file(MAKE_DIRECTORY "${WORK_DIR}")
set(manifest_file "${WORK_DIR}/manifest.xml")
execute_process(COMMAND "${PYTHON}" "${EXE_CHECKER}" manifest "${PROGRAM}" "OUT=${manifest_file}"
                OUTPUT_VARIABLE errors ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: ${errors}")
endif()
execute_process(COMMAND "${XMLLINT}" --noout "${manifest_file}" ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}'s manifest is not well-formed XML:\n${errors}")
endif()

set(assembly "/*[local-name()='assembly' and namespace-uri()='urn:schemas-microsoft-com:asm.v1']")
set(asm_v3 "namespace-uri()='urn:schemas-microsoft-com:asm.v3'")
xpath("string(${assembly}/@manifestVersion)" manifest_version)
if(NOT manifest_version STREQUAL "1.0")
  failure("no assembly element of manifestVersion 1.0 in the asm.v1 namespace")
endif()
# The assembly's identity, its first element, as Windows XP's side-by-side
# loader requires it: the program's name and version, for x86.
xpath("local-name(${assembly}/*[1])" first_element)
set(identity "${assembly}/*[1][local-name()='assemblyIdentity' and namespace-uri()='urn:schemas-microsoft-com:asm.v1']")
set(found_identity "${first_element}")
foreach(attribute type name version processorArchitecture)
  xpath("string(${identity}/@${attribute})" value)
  string(APPEND found_identity " ${attribute}=${value}")
endforeach()
set(expected_identity "assemblyIdentity type=win32 name=stringa version=${VERSION}.0 processorArchitecture=x86")
if(NOT found_identity STREQUAL expected_identity)
  failure("the manifest opens with '${found_identity}', not '${expected_identity}'")
endif()
set(level "${assembly}/*[local-name()='trustInfo' and ${asm_v3}]/*[local-name()='security' and ${asm_v3}]")
string(APPEND level "/*[local-name()='requestedPrivileges' and ${asm_v3}]")
string(APPEND level "/*[local-name()='requestedExecutionLevel' and ${asm_v3}]")
xpath("string(${level}/@level)" execution_level)
xpath("string(${level}/@uiAccess)" ui_access)
if(NOT execution_level STREQUAL "asInvoker" OR NOT ui_access STREQUAL "false")
  failure("requestedExecutionLevel is level '${execution_level}' uiAccess '${ui_access}', "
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
  failure("the manifest depends on an assembly that is not for x86 or '*': ${foreign_assemblies}")
endif()
set(compatibility_v1 "namespace-uri()='urn:schemas-microsoft-com:compatibility.v1'")
xpath("${assembly}/*[local-name()='compatibility' and ${compatibility_v1}]/*[local-name()='application' and ${compatibility_v1}]/*[local-name()='supportedOS' and ${compatibility_v1}]/@Id"
      ids)
string(REGEX MATCHALL "Id=\"{[^}\"]*}\"" ids "${ids}")
string(REGEX REPLACE "Id=\"{([^}\"]*)}\"" "\\1" ids "${ids}")
if(NOT ids STREQUAL expected_ids)
  failure("its supportedOS ids are '${ids}', but ${SUPPORTED_OS} lists '${expected_ids}' "
          "for the Windows floor ${WINDOWS_FLOOR} and later")
endif()

report_failures("${PROGRAM}")
