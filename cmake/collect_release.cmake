# Collects what a release publishes into one new folder, with one
# SHA256SUMS there that `sha256sum -c SHA256SUMS` checks:
#   cmake -DOUT_DIR=<folder> -P cmake/collect_release.cmake
# - the packages of each Linux preset (release and every linux-*) and of
#   windows-x86, from build/<preset>/package, each with its .sha256 and its
#   .cdx.json;
# - the source release, from build/release/source, with its .sha256.
# Not windows-x86-clang's zip, which only checks the one that ships, nor
# the sanitizers' build, which packs nothing. It refuses a preset that
# packed nothing, a package of another version than the source release's
# (left by an older build), a package without its .sha256 or .cdx.json
# (or one that does not match it), a file beside them that is neither,
# two files of one name, and an OUT_DIR that already holds anything. BUILD_DIR (the source
# tree's build/ when not given) is where the presets built.
cmake_minimum_required(VERSION 3.25)
if(NOT OUT_DIR)
  message(FATAL_ERROR "collect_release.cmake needs -DOUT_DIR=<the folder to collect the release into>")
endif()
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT BUILD_DIR)
  set(BUILD_DIR "${source_dir}/build")
endif()
get_filename_component(OUT_DIR "${OUT_DIR}" ABSOLUTE)
file(GLOB held "${OUT_DIR}/*")
if(held)
  message(FATAL_ERROR "${OUT_DIR} already holds files: collect the release into a new folder")
endif()

# The presets whose packages ship.
file(READ "${source_dir}/CMakePresets.json" presets)
string(JSON workflow_count LENGTH "${presets}" workflowPresets)
math(EXPR last "${workflow_count} - 1")
set(shipped "")
foreach(index RANGE ${last})
  string(JSON configure GET "${presets}" workflowPresets ${index} steps 0 name)
  if(configure MATCHES "^(release|windows-x86|linux-.+)$")
    list(APPEND shipped ${configure})
  endif()
endforeach()

# The version: the source release's, which is made of one commit.
file(GLOB source_releases "${BUILD_DIR}/release/source/stringa-*.tar.gz")
list(LENGTH source_releases source_release_count)
if(NOT source_release_count EQUAL 1)
  message(FATAL_ERROR "${BUILD_DIR}/release/source should hold one source release, stringa-<version>.tar.gz, "
                      "not '${source_releases}': make it (CONTRIBUTING.md's release step 4)")
endif()
get_filename_component(source_release "${source_releases}" NAME)
string(REGEX REPLACE "^stringa-(.*)\\.tar\\.gz$" "\\1" version "${source_release}")
# (As a pattern: a package is of that version when its name has exactly it
# between stringa's name and the rest, not merely holds it.)
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" version_pattern "${version}")

# Sets `hash` to the SHA-256 that the .sha256 file `file` gives for the
# file `name`, or fails.
function(listed_hash file name hash)
  file(READ "${file}" text)
  if(NOT text MATCHES "^([0-9a-f]+)  ([^\n]+)\n$" OR NOT CMAKE_MATCH_2 STREQUAL name)
    message(FATAL_ERROR "${file} is not one line '<SHA-256>  ${name}', as sha256sum writes it")
  endif()
  set(${hash} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Adds to `collected` (names) and `sources` (paths) the files of `folder`:
# each package that `kinds` matches, with the files named after it with
# each of `beside`'s endings.
set(collected "")
set(sources "")
function(collect folder kinds beside)
  file(GLOB files LIST_DIRECTORIES false "${folder}/*")
  set(packages "")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(name MATCHES "${kinds}")
      list(APPEND packages ${name})
    endif()
  endforeach()
  if(NOT packages)
    message(FATAL_ERROR "${folder} holds no package: build its preset's workflow first")
  endif()
  set(expected ${packages})
  foreach(package IN LISTS packages)
    if(NOT package MATCHES "^stringa[-_]${version_pattern}([-_]|\\.tar\\.gz$)")
      message(FATAL_ERROR "${folder}/${package} is not of version ${version}, the source release's: "
                          "remove it, or build anew")
    endif()
    foreach(ending IN LISTS beside)
      if(NOT EXISTS "${folder}/${package}${ending}")
        message(FATAL_ERROR "${folder}/${package} has no ${package}${ending} beside it")
      endif()
      list(APPEND expected ${package}${ending})
    endforeach()
    listed_hash("${folder}/${package}.sha256" ${package} listed)
    file(SHA256 "${folder}/${package}" hash)
    if(NOT hash STREQUAL listed)
      message(FATAL_ERROR "${folder}/${package} has the SHA-256 ${hash}, but its .sha256 says ${listed}")
    endif()
  endforeach()
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(NOT name IN_LIST expected)
      message(FATAL_ERROR "${file} is neither a package nor a file beside one: remove it, or build anew")
    endif()
    if(name IN_LIST collected)
      message(FATAL_ERROR "Two files are named ${name}: ${file} and the one collected earlier")
    endif()
    list(APPEND collected ${name})
    list(APPEND sources "${file}")
  endforeach()
  set(collected ${collected} PARENT_SCOPE)
  set(sources ${sources} PARENT_SCOPE)
endfunction()

foreach(preset IN LISTS shipped)
  collect("${BUILD_DIR}/${preset}/package" "\\.(deb|tar\\.gz|zip)$" ".sha256;.cdx.json")
endforeach()
collect("${BUILD_DIR}/release/source" "^stringa-.*\\.tar\\.gz$" ".sha256")
# Nothing is copied until all is found as it must be.
file(MAKE_DIRECTORY "${OUT_DIR}")
foreach(file IN LISTS sources)
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${OUT_DIR}/${name}")
endforeach()

list(SORT collected)
set(sums "")
foreach(name IN LISTS collected)
  file(SHA256 "${OUT_DIR}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${OUT_DIR}/SHA256SUMS" "${sums}")
list(LENGTH collected count)
message(STATUS "Collected ${count} files into ${OUT_DIR}, with SHA256SUMS")
