# Checks that every DLL that PROGRAM names anywhere, in ASCII or in UTF-16,
# is on the reviewed list REVIEWED: a name the import tables do not show
# may still be loaded at run time.
#   cmake -DPROGRAM=stringa.exe -DREVIEWED=named_dlls.txt -DWINDOWS_FLOOR=5.1 -P named_dlls.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/pe_file.cmake)
require_values(PROGRAM REVIEWED WINDOWS_FLOOR)

read_reviewed_list("${REVIEWED}" ${WINDOWS_FLOOR} reviewed)
foreach(encoding UTF-8 UTF-16LE)
  file(STRINGS "${PROGRAM}" texts REGEX "\\.[dD][lL][lL]" ENCODING ${encoding})
  foreach(text IN LISTS texts)
    string(TOLOWER "${text}" text)
    string(REGEX MATCHALL "[a-z0-9_.-]+\\.dll" names "${text}")
    foreach(name IN LISTS names)
      set(is_reviewed FALSE)
      foreach(dll IN LISTS reviewed)
        # A name may follow other characters of the same string ("xkernel32.dll").
        string(FIND "${name}" "${dll}" at REVERSE)
        string(LENGTH "${name}" name_length)
        string(LENGTH "${dll}" dll_length)
        math(EXPR tail_start "${name_length} - ${dll_length}")
        if(NOT at EQUAL -1 AND at EQUAL tail_start)
          set(is_reviewed TRUE)
        endif()
      endforeach()
      if(NOT is_reviewed)
        failure("names ${name} (${encoding}), which is not on ${REVIEWED}")
      endif()
    endforeach()
  endforeach()
endforeach()
report_failures("${PROGRAM}")
