# Checks that the zip's text files end every line with CR LF, as Windows'
# own tools read them.
#   cmake -DPACKAGE_DIR=dir -DWORK_DIR=dir -P zip_crlf.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../common/package_file.cmake)

unpack_package("stringa-*-windows-x86" .zip zip folder)
set(texts README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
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
    failure("${text} has ${lf_count} LF and ${cr_count} CR, but ${crlf_count} CR LF")
  endif()
endforeach()
report_failures("${zip}")
