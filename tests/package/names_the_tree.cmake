# Checks what a build says of the sources it was made from. A copy of
# SOURCE_DIR's sources is configured, and the text it makes, TEXT
# (README.txt or debian/changelog), must name the right commit, with the
# rebuild promise only where the sources are that commit's. The sources are
# read, never written: the copy is a clone with SOURCE_DIR's uncommitted
# changes committed in it, or a plain copy. CHANGE is one of
#   none       the clone as it is
#   edit       the clone with a tracked file changed: <commit>-modified
#   untracked  the clone with a new file under src/: <commit>-modified
#   archive    the clone's source release, made as a release is made and
#              unpacked with no .git: its commit
#   nested     the same, unpacked inside another git repository: its
#              commit still, never the other repository's
#   packaging  the same, committed with a debian/ folder into a packaging
#              repository of its own, whose top is the source folder: the
#              release's commit still, clean
#   patched    the same, with a file of the release changed there:
#              <commit>-modified
#   epoch      the archive, configured with SOURCE_DATE_EPOCH set: the man
#              page's date is that time's, not the commit's
#   given      a plain copy, configured with -DSTRINGA_COMMIT=<a commit>:
#              that commit, as given, with no rebuild promise
#   unknown    a plain copy of sources that name no commit: no commit named,
#              and the man page dated as the newest release in CHANGELOG.md
#   dubious    the clone, owned by another user than the one who configures
#              it (root), whose repository git refuses: no commit named,
#              configuring says why, and the man page dated as for unknown
# EXPECT (CHANGE where not given) says which of these the text is checked
# for: a known-bad run makes the sources of one and expects another's.
# BUILD_DIR is the build that runs this check, which a plain copy leaves
# out wherever it is in the tree and whatever its name (as dh's
# obj-<triplet>/), with any other build one or two folders down (as the
# presets' build/<preset>). Each configures with SOURCE_DATE_EPOCH unset but
# for epoch, whatever the environment (dpkg-buildpackage exports it).
# The sources (WORK_DIR/clone, or the release WORK_DIR/stringa-tested) and
# their build (WORK_DIR/build) stay, for follows_the_tree.cmake to change.
#   cmake -DSOURCE_DIR=dir -DBUILD_DIR=dir -DWORK_DIR=dir -DCHANGE=none [-DEXPECT=none]
#         -DTEXT=debian/changelog [-DTOOLCHAIN=file] -P names_the_tree.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common/test_script.cmake)
require_values(SOURCE_DIR BUILD_DIR WORK_DIR CHANGE TEXT)
if(NOT EXPECT)
  set(EXPECT ${CHANGE})
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(git git -c user.name=stringa -c user.email=stringa@example.org -c init.defaultBranch=main
           -c core.autocrlf=false)
set(sources "${WORK_DIR}/sources")
set(configure_options "")
set(configure_environment -u SOURCE_DATE_EPOCH)

if(CHANGE MATCHES "^(none|edit|untracked|archive|nested|packaging|patched|epoch|dubious)$")
  # A clone of SOURCE_DIR at HEAD, with its changes to tracked files and its
  # new files, committed in the clone.
  set(clone "${WORK_DIR}/clone")
  execute_process(COMMAND ${git} clone -q --shared "${SOURCE_DIR}" "${clone}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${git} -C "${SOURCE_DIR}" --no-optional-locks diff --binary HEAD
                  OUTPUT_FILE "${WORK_DIR}/changes.diff" COMMAND_ERROR_IS_FATAL ANY)
  file(SIZE "${WORK_DIR}/changes.diff" diff_size)
  if(diff_size GREATER 0)
    execute_process(COMMAND ${git} -C "${clone}" apply --binary "${WORK_DIR}/changes.diff" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND ${git} -C "${SOURCE_DIR}" --no-optional-locks ls-files --others --exclude-standard
                  OUTPUT_VARIABLE new_files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" new_files "${new_files}")
  foreach(new_file IN LISTS new_files)
    get_filename_component(folder "${clone}/${new_file}" DIRECTORY)
    file(COPY "${SOURCE_DIR}/${new_file}" DESTINATION "${folder}")
  endforeach()
  execute_process(COMMAND ${git} -C "${clone}" add -A COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${git} -C "${clone}" commit -q --allow-empty -m "The sources as they are"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${git} -C "${clone}" rev-parse HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(sources "${clone}")
  if(CHANGE STREQUAL "edit")
    file(APPEND "${clone}/README.md" "\nA planted change.\n")
  elseif(CHANGE STREQUAL "untracked")
    file(WRITE "${clone}/src/planted.cpp" "// A planted file.\n")
  elseif(CHANGE STREQUAL "dubious")
    execute_process(COMMAND chown -R 65534:65534 "${clone}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(CHANGE MATCHES "^(archive|nested|packaging|patched|epoch)$")
    set(unpack_in "${WORK_DIR}")
    if(CHANGE STREQUAL "nested")
      # A packaging repository with a commit of its own.
      set(unpack_in "${WORK_DIR}/outer")
      file(MAKE_DIRECTORY "${unpack_in}")
      file(WRITE "${unpack_in}/README" "Another project's repository.\n")
      execute_process(COMMAND ${git} -C "${unpack_in}" init -q COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${git} -C "${unpack_in}" add README COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${git} -C "${unpack_in}" commit -q -m "Another commit" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${git} -C "${unpack_in}" rev-parse HEAD OUTPUT_VARIABLE other_commit
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # Made as the source release is.
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${clone} -DVERSION=tested -DOUT_DIR=${WORK_DIR}
                            -P "${clone}/cmake/make_source_release.cmake" COMMAND_ERROR_IS_FATAL ANY)
    file(ARCHIVE_EXTRACT INPUT "${WORK_DIR}/stringa-tested.tar.gz" DESTINATION "${unpack_in}")
    set(sources "${unpack_in}/stringa-tested")
    if(CHANGE MATCHES "^(packaging|patched)$")
      # Committed as git-buildpackage keeps a release: a debian/ folder
      # beside the sources, and (patched) a change to one of them.
      file(WRITE "${sources}/debian/source/format" "3.0 (quilt)\n")
      if(CHANGE STREQUAL "patched")
        file(APPEND "${sources}/README.md" "\nA distributor's patch.\n")
      endif()
      execute_process(COMMAND ${git} -C "${sources}" init -q COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${git} -C "${sources}" add -A COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${git} -C "${sources}" commit -q -m "The release, packaged" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${git} -C "${sources}" rev-parse HEAD OUTPUT_VARIABLE other_commit
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
    if(CHANGE STREQUAL "epoch")
      set(configure_environment SOURCE_DATE_EPOCH=1000000000)
    endif()
  endif()
elseif(CHANGE MATCHES "^(given|unknown)$")
  # Every build in the tree is left out by its full path: this one, found
  # from BUILD_DIR, and others, found by their CMakeCache.txt.
  file(GLOB builds LIST_DIRECTORIES false "${SOURCE_DIR}/*/CMakeCache.txt" "${SOURCE_DIR}/*/*/CMakeCache.txt")
  list(TRANSFORM builds REPLACE "/CMakeCache.txt$" "")
  file(REAL_PATH "${SOURCE_DIR}" real_source_dir)
  file(REAL_PATH "${BUILD_DIR}" real_build_dir)
  file(RELATIVE_PATH build_in_tree "${real_source_dir}" "${real_build_dir}")
  if(NOT build_in_tree MATCHES "^\\.\\.(/|$)")
    list(APPEND builds "${SOURCE_DIR}/${build_in_tree}")
  endif()
  set(left_out "")
  foreach(folder IN ITEMS "${SOURCE_DIR}/.git" ${builds})
    string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" folder "${folder}")
    list(APPEND left_out REGEX "^${folder}$" EXCLUDE)
  endforeach()
  file(COPY "${SOURCE_DIR}/" DESTINATION "${sources}" ${left_out})
  file(WRITE "${sources}/cmake/source_commit.txt" "commit $Format:%H$ time $Format:%ct$\n")
  if(CHANGE STREQUAL "given")
    set(commit 0123456789abcdef0123456789abcdef01234567)
    set(configure_options "-DSTRINGA_COMMIT=${commit}")
  endif()
else()
  message(FATAL_ERROR "CHANGE must be none, edit, untracked, archive, nested, packaging, patched, epoch, given, "
                      "unknown or dubious, not '${CHANGE}'")
endif()

if(TOOLCHAIN)
  list(APPEND configure_options "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
execute_process(COMMAND env ${configure_environment} "${CMAKE_COMMAND}" -S "${sources}" -B "${WORK_DIR}/build"
                        -G Ninja -DBUILD_TESTING=OFF ${configure_options}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  failure("configuring the sources (${CHANGE}) failed:\n${errors}")
  report_failures("cmake/SourceRevision.cmake")
endif()
file(READ "${WORK_DIR}/build/${TEXT}" text)
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
set(promise "same toolchain, it (comes out byte for byte the same|gives the same bytes)")
set(refusal "git refuses to read the repository of")
if(EXPECT STREQUAL "dubious" AND NOT errors MATCHES "${refusal}")
  failure("configuring sources whose repository git refuses (${CHANGE}) does not say so:\n${errors}")
elseif(NOT EXPECT STREQUAL "dubious" AND errors MATCHES "${refusal}")
  failure("configuring the sources (${CHANGE}) says that git refuses their repository:\n${errors}")
endif()
if(EXPECT MATCHES "^(edit|untracked|patched)$")
  if(NOT text MATCHES "commit ${commit}-modified")
    failure("${TEXT} of a tree with a change (${CHANGE}) does not name commit ${commit}-modified")
  endif()
  if(text MATCHES "${promise}")
    failure("${TEXT} of a tree with a change (${CHANGE}) makes the rebuild promise")
  endif()
elseif(EXPECT STREQUAL "given")
  if(NOT text MATCHES "commit ${commit}[ .,]")
    failure("${TEXT} of sources given commit '${commit}' (${CHANGE}) does not name it")
  endif()
  if(text MATCHES "${promise}|modified")
    failure("${TEXT} of sources given commit '${commit}' (${CHANGE}) makes the rebuild promise or says 'modified'")
  endif()
elseif(EXPECT MATCHES "^(unknown|dubious)$")
  # A commit is a word of hexadecimal digits alone ("commit for" is none).
  if(text MATCHES "commit [0-9a-f]+([^0-9A-Za-z_]|$)|${promise}|modified")
    failure("${TEXT} of sources that name no commit names one, a change or the rebuild promise")
  endif()
  if(NOT text MATCHES "sources that name no commit")
    failure("${TEXT} of sources that name no commit does not say so")
  endif()
else()
  if(NOT text MATCHES "commit ${commit}[ .]" OR NOT text MATCHES "${promise}" OR text MATCHES "modified")
    failure("${TEXT} of the sources of commit ${commit} (${CHANGE}) does not name it, clean, "
            "with the rebuild promise")
  endif()
  if(DEFINED other_commit AND text MATCHES "${other_commit}")
    failure("${TEXT} names the commit of the repository that the sources were unpacked in")
  endif()
endif()
if(TEXT STREQUAL "debian/changelog" AND EXPECT MATCHES "^(epoch|unknown|dubious)$")
  file(STRINGS "${WORK_DIR}/build/debian/stringa.1" title REGEX "^\\.TH")
  if(EXPECT STREQUAL "epoch")
    set(epoch 1000000000)
    execute_process(COMMAND env LC_ALL=C date -u -d @${epoch} +%Y-%m-%d OUTPUT_VARIABLE day
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(why "with SOURCE_DATE_EPOCH=${epoch}")
  else()
    # No commit to take a time from: the newest release's date.
    file(STRINGS "${SOURCE_DIR}/CHANGELOG.md" released REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - ")
    list(GET released 0 released)
    string(REGEX REPLACE ".* - " "" day "${released}")
    set(why "from sources with no commit to take a time from (${CHANGE})")
  endif()
  if(NOT title MATCHES " ${day} ")
    failure("${why}, the man page's title line is '${title}', not of ${day}")
  endif()
endif()
report_failures("${TEXT}, as cmake/SourceRevision.cmake and its template make it")
