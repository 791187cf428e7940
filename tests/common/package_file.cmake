# Reading what cpack made, for the package checks; each takes
# -DPACKAGE_DIR=dir and -DWORK_DIR=dir, which it empties first.
require_values(PACKAGE_DIR WORK_DIR)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# The files of a Linux package, under the folder it installs into.
set(linux_files bin/stringa share/doc/stringa/README.md share/doc/stringa/changelog.gz
                share/doc/stringa/copyright share/lintian/overrides/stringa share/man/man1/stringa.1.gz)
# The tarball's, used outside Debian too: without the lintian override,
# with the licence texts that Debian keeps elsewhere.
set(tarball_files ${linux_files} share/doc/stringa/GPL-3 share/doc/stringa/GPL-2 share/doc/stringa/LGPL-2.1)
list(REMOVE_ITEM tarball_files share/lintian/overrides/stringa)
list(SORT tarball_files)

# Sets `out` to the packages in PACKAGE_DIR: each .deb, tarball and zip.
# A folder that holds none fails.
function(the_packages out)
  file(GLOB found "${PACKAGE_DIR}/*.deb" "${PACKAGE_DIR}/*.tar.gz" "${PACKAGE_DIR}/*.zip")
  if(NOT found)
    failure("holds no package")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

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
    failure("${what} holds:\n    ${found_shown}\n  not:\n    ${expected_shown}")
  endif()
endmacro()

