# What the linker put into the program, by component: read from its link
# map (stringa.map) with a reviewed table, linked_components.txt beside each
# platform's packaging, whose rows are
#   licence <component> <SPDX expression>   one per component, in order
#   section <component> <heading>           its section of the notices
#   file <name> <component>                 a runtime file, by its name
#   member <component> <name>...            members of an archive that come
#                                           under a component of their own,
#                                           by their whole name less .o, or
#                                           else the part after its last '-'
# The bill of materials and the notices both come from it.

# The functions return values with return(PROPAGATE), wherever they are
# called from.
cmake_policy(VERSION 3.25)

# Sets, in the caller:
#   <prefix>              the components linked, in the table's order
#   <prefix>_files_<c>    the files of component <c> that were linked
#   <prefix>_licence_<c>  its licence
#   <prefix>_heading_<c>  its heading in the notices, where it has one
#   <prefix>_sections     the components with a heading, linked or not
#   <prefix>_unknown      the linked files that the table names no
#                         component for
# The project's own files are named relative to the build folder, and are
# not matched.
function(stringa_linked_components map table prefix)
  file(STRINGS "${table}" rows REGEX "^[a-z]")
  set(order)
  set(sections)
  foreach(row IN LISTS rows)
    if(row MATCHES "^licence ([^ ]+) (.+)$")
      list(APPEND order ${CMAKE_MATCH_1})
      set(${prefix}_licence_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      list(APPEND propagated ${prefix}_licence_${CMAKE_MATCH_1})
    elseif(row MATCHES "^section ([^ ]+) (.+)$")
      list(APPEND sections ${CMAKE_MATCH_1})
      set(${prefix}_heading_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      list(APPEND propagated ${prefix}_heading_${CMAKE_MATCH_1})
    elseif(row MATCHES "^file ([^ ]+) ([^ ]+)$")
      set(component_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    elseif(row MATCHES "^(debian|header) ")
      # Where its licence is stated, for the test that holds it there.
    elseif(row MATCHES "^member ([^ ]+) (.+)$")
      string(REPLACE " " ";" names "${CMAKE_MATCH_2}")
      foreach(name IN LISTS names)
        set(member_of_${name} ${CMAKE_MATCH_1})
      endforeach()
    else()
      message(FATAL_ERROR "${table}: a row of no known kind: '${row}'")
    endif()
  endforeach()

  # Archive members that were included, and objects loaded whole.
  file(READ "${map}" text)
  string(REGEX MATCHALL "\n/[^\n (]+\\.a\\([^)\n]+\\)" members "${text}")
  string(REGEX MATCHALL "\nLOAD /[^\n]+\\.o" objects "${text}")
  set(found)
  set(${prefix}_unknown)
  foreach(entry IN LISTS members objects)
    string(REGEX REPLACE "^\n(LOAD )?" "" entry "${entry}")
    string(REGEX REPLACE "\\(.*" "" path "${entry}")
    get_filename_component(name "${path}" NAME)
    if(NOT DEFINED component_of_${name})
      list(APPEND ${prefix}_unknown "${path}")
      continue()
    endif()
    set(in ${component_of_${name}})
    # A member comes under a component of its own by its whole name, or
    # else by the part after its last '-'.
    if(entry MATCHES "\\(([^()]+)\\.o\\)$")
      set(member ${CMAKE_MATCH_1})
      string(REGEX REPLACE "^.*-" "" member_part "${member}")
      if(DEFINED member_of_${member})
        list(APPEND in ${member_of_${member}})
      elseif(DEFINED member_of_${member_part})
        list(APPEND in ${member_of_${member_part}})
      endif()
    endif()
    foreach(component IN LISTS in)
      list(APPEND found ${component})
      list(APPEND found_files_${component} "${path}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES ${prefix}_unknown)

  set(${prefix})
  foreach(component IN LISTS order)
    if(component IN_LIST found)
      list(APPEND ${prefix} ${component})
      list(REMOVE_DUPLICATES found_files_${component})
      set(${prefix}_files_${component} "${found_files_${component}}")
      list(APPEND propagated ${prefix}_files_${component})
    endif()
  endforeach()
  foreach(component IN LISTS found)
    if(NOT component IN_LIST order)
      message(FATAL_ERROR "${table}: the component ${component} has no licence row")
    endif()
  endforeach()
  set(${prefix}_sections ${sections})
  return(PROPAGATE ${prefix} ${prefix}_unknown ${prefix}_sections ${propagated})
endfunction()

# The Debian package that holds the file <path>, as dpkg-query reports it:
# sets in the caller <out>_package, <out>_architecture and <out>_version,
# the upstream version within it, <out>_upstream_version, the source
# package it was built from, <out>_source and <out>_source_version, and its
# Built-Using field, <out>_built_using; all of them empty when no package
# holds the file. The file is the one that runs: the path is followed
# through its links and alternatives first (/usr/bin/g++ is gcc-defaults'
# link to g++-12's compiler), and looked up as given only where dpkg knows
# no package of that file. Where a package diverts the file's path to put
# its own file there (binutils-multiarch does for the host's binutils), the
# file is that package's.
function(stringa_debian_package_of path out)
  set(fields package architecture version upstream_version source source_version built_using)
  foreach(field IN LISTS fields)
    set(${out}_${field} "")
  endforeach()
  file(REAL_PATH "${path}" real_path)
  set(owner "")
  foreach(form IN ITEMS "${real_path}" "${path}")
    # In the C locale: dpkg translates "diversion by", which is read below.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-query -S "${form}" OUTPUT_VARIABLE lines
                    RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0)
      continue()
    endif()
    # "diversion by <package> from: /path", "diversion by ... to: ...",
    # then "package[:arch][, another]: /path".
    string(REPLACE "\n" ";" lines "${lines}")
    set(diverter "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^diversion by ([^ ]+) from: ")
        set(diverter ${CMAKE_MATCH_1})
      elseif(line MATCHES "^([^ ,:]+(:[a-z0-9]+)?(, [^ ,:]+(:[a-z0-9]+)?)*): /")
        string(REPLACE ", " ";" owners "${CMAKE_MATCH_1}")
        list(GET owners 0 owner)
        foreach(candidate IN LISTS owners)
          if(candidate MATCHES "^${diverter}(:|$)" AND NOT diverter STREQUAL "")
            set(owner ${candidate})
          endif()
        endforeach()
      endif()
    endforeach()
    if(NOT owner STREQUAL "")
      break()
    endif()
  endforeach()
  if(NOT owner STREQUAL "")
    execute_process(COMMAND dpkg-query -W
                            "-f=\${Package};\${Architecture};\${Version};\${source:Package};\${source:Version};\${Built-Using}"
                            ${owner}
                    OUTPUT_VARIABLE values COMMAND_ERROR_IS_FATAL ANY)
    foreach(field IN ITEMS package architecture version source source_version built_using)
      list(POP_FRONT values ${out}_${field})
    endforeach()
    # The upstream version of the package itself, not of its source (a
    # cross toolchain's source has a version of its own): its version
    # without the epoch and the Debian revision.
    string(REGEX REPLACE "^[0-9]+:" "" upstream "${${out}_version}")
    string(REGEX REPLACE "-[^-]*$" "" ${out}_upstream_version "${upstream}")
  endif()
  list(TRANSFORM fields PREPEND ${out}_)
  return(PROPAGATE ${fields})
endfunction()

# The Debian sources of <component> that the Built-Using field
# <built_using> names, as "<source> <version>" items: those named as the
# component is, or with a version after a dash (gcc-12 for gcc). A cross
# compiler's own source (MinGW-w64's gcc-mingw-w64) is built from another's
# (gcc-12), and names it there.
function(stringa_upstream_sources out component built_using)
  set(${out} "")
  string(REPLACE ", " ";" entries "${built_using}")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^(${component}(-[0-9.]+)?) \\(= ([^)]+)\\)$")
      list(APPEND ${out} "${CMAKE_MATCH_1} ${CMAKE_MATCH_3}")
    endif()
  endforeach()
  return(PROPAGATE ${out})
endfunction()
