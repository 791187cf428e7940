# The release notes, CHANGELOG.md, kept by hand: sections of
# "## <version> - <YYYY-MM-DD>", newest first, each followed by its items,
# "- ..." with continuation lines indented by two spaces; above them, an
# optional "## Unreleased" section of changes that wait for their version,
# which no release's changelog holds.

# Sets `out` to CHANGELOG.md as a Debian changelog: an entry a section,
# signed by `maintainer` on the section's date, with `note` as the last
# item of the newest entry. A build whose `version` is not the newest
# release's (one between releases) gets an entry of its own above them,
# of the changes under "## Unreleased" (if any), signed at the time
# `epoch` (seconds since 1970), or just after the newest release's entry
# where `epoch` is not later.
function(stringa_debian_changelog out maintainer note version epoch)
  set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(READ ${changelog} text)
  # A ';' of the text would split the list of sections: it stands as a
  # character of no text's until the entries are made.
  string(ASCII 1 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  # Each section: its heading, then its items' lines, each after one line
  # end or a blank line, up to the blank line before the next heading.
  string(REGEX MATCHALL "\n## [^\n]*(\n\n?(- |  )[^\n]*)*" sections "\n${text}")
  set(unreleased "${sections}")
  list(FILTER unreleased INCLUDE REGEX "^\n## Unreleased(\n|$)")
  list(FILTER sections EXCLUDE REGEX "^\n## Unreleased(\n|$)")
  # The release dates, newest first: each entry is signed at its day's
  # midnight, a second later for each older release of the same day, so
  # that every entry is newer than the one below it, as Debian requires.
  set(dates "")
  foreach(section IN LISTS sections)
    if(NOT section MATCHES "^\n## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9-]+)\n")
      message(FATAL_ERROR "CHANGELOG.md has a heading that is not '## <version> - <YYYY-MM-DD>': ${section}")
    endif()
    list(APPEND dates ${CMAKE_MATCH_2})
  endforeach()
  set(entries "")
  list(GET sections 0 newest)
  string(REGEX MATCH "^\n## ([^ ]+) - ([0-9-]+)\n" newest "${newest}")
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    execute_process(COMMAND env LC_ALL=C date -u -d ${CMAKE_MATCH_2} +%s OUTPUT_VARIABLE released
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(epoch LESS_EQUAL released)
      list(LENGTH sections count)
      math(EXPR epoch "${released} + ${count}")
    endif()
    execute_process(COMMAND env LC_ALL=C date -u -d @${epoch} "+%a, %d %b %Y %H:%M:%S +0000"
                    OUTPUT_VARIABLE signed OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "^\n## Unreleased\n?" "" items "${unreleased}")
    string(STRIP "${items}" items)
    string(REGEX REPLACE "(^|\n)- " "\\1  * " items "${items}")
    string(REGEX REPLACE "\n  ([^ *])" "\n    \\1" items "${items}")
    if(NOT items STREQUAL "")
      string(APPEND items "\n")
    endif()
    string(APPEND entries "stringa (${version}) unstable; urgency=medium\n\n${items}  * ${note}\n\n"
                          " -- ${maintainer}  ${signed}\n\n")
  endif()
  foreach(section IN LISTS sections)
    string(REGEX MATCH "^\n## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9-]+)\n(.*)$" section "${section}")
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    string(STRIP "${CMAKE_MATCH_3}" items)
    list(POP_FRONT dates)
    set(same_day "${dates}")
    list(FILTER same_day INCLUDE REGEX "^${date}$")
    list(LENGTH same_day later_by)
    execute_process(COMMAND env LC_ALL=C date -u -d ${date} +%s OUTPUT_VARIABLE midnight
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR moment "${midnight} + ${later_by}")
    execute_process(COMMAND env LC_ALL=C date -u -d @${moment} "+%a, %d %b %Y %H:%M:%S +0000"
                    OUTPUT_VARIABLE signed OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "(^|\n)- " "\\1  * " items "${items}")
    string(REGEX REPLACE "\n  ([^ *])" "\n    \\1" items "${items}")
    if(entries STREQUAL "")
      string(APPEND items "\n  * ${note}")
    endif()
    string(APPEND entries "stringa (${version}) unstable; urgency=medium\n\n${items}\n\n -- ${maintainer}  ${signed}\n\n")
  endforeach()
  string(STRIP "${entries}" entries)
  string(REPLACE "${semicolon}" ";" entries "${entries}")
  set(${out} "${entries}\n" PARENT_SCOPE)
endfunction()
