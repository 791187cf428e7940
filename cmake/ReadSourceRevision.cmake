# stringa_read_source_revision(<source dir> <given commit> <prefix>)
# reads which commit the sources in <source dir> are, for configuring to
# name and for the build to check that they still are. It sets:
#   <prefix>_COMMIT        the commit, "<commit>-modified" where the
#                          sources differ from it, or empty where none is
#                          known;
#   <prefix>_TIME          the commit's time (seconds since 1970), where
#                          the sources carry it;
#   <prefix>_IS_CLEAN      TRUE only when the sources are that commit's;
#   <prefix>_IS_GIVEN      TRUE when the commit is <given commit>;
#   <prefix>_FROM_SOURCE_RELEASE  TRUE for the sources of a source release;
#   <prefix>_OWN_REPOSITORY       TRUE where <source dir> is the top of a
#                                 git work tree;
#   <prefix>_SINCE_RELEASE the number of commits from the release commit
#                          to the commit, or empty where it cannot be
#                          known (see stringa_commits_since_release);
#   <prefix>_SUMMARY       the commit, and whether it is clean or given,
#                          in words: what a build checks the sources by;
#   <prefix>_CHANGED       the files of a source release that differ;
#   <prefix>_REFUSAL       why git refuses the repository, where it does;
#   <prefix>_INPUTS        the files and folders whose change can change
#                          all of that.
#
# The commit comes from, in this order:
# - <given commit>, for sources that carry no commit of their own: as
#   given, never checked against the sources, so never clean;
# - cmake/source_commit.txt, which `git archive` fills in (export-subst in
#   .gitattributes): the source release's commit and its time, wherever
#   the release is unpacked, a packaging repository of its own included;
#   git archive cannot count commits, so the release records the count
#   beside it (cmake/commits_since_release.txt).
#   The source release lists its files with their SHA-256
#   (cmake/source_files.sha256): a tree where one of them differs or is
#   missing is "-modified" and not clean;
# - git, where the source folder is the top of its own git work tree (not
#   a folder inside another project's repository): "-modified" and not
#   clean when files differ from the commit, tracked ones changed or new
#   ones that git does not ignore. Where git refuses the repository (one
#   owned by another user), no commit is named.
function(stringa_read_source_revision source_dir given prefix)
  set(commit "")
  set(time "")
  set(is_clean FALSE)
  set(is_given FALSE)
  set(from_source_release FALSE)
  set(own_repository FALSE)
  set(changed "")
  set(refusal "")
  set(since_release "")
  set(inputs ${source_dir}/cmake/source_commit.txt)

  execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status
                  ERROR_VARIABLE git_refusal ERROR_STRIP_TRAILING_WHITESPACE)
  if(git_status EQUAL 0)
    file(REAL_PATH "${git_top}" git_top)
    file(REAL_PATH "${source_dir}" source_top)
    if(git_top STREQUAL source_top)
      set(own_repository TRUE)
    endif()
  endif()
  file(READ ${source_dir}/cmake/source_commit.txt archived)

  if(NOT given STREQUAL "")
    set(commit ${given})
    set(is_given TRUE)
  elseif(archived MATCHES "^commit ([0-9a-f]+) time ([0-9]+)\n")
    set(commit ${CMAKE_MATCH_1})
    set(time ${CMAKE_MATCH_2})
    set(is_clean TRUE)
    set(from_source_release TRUE)
    set(counted ${source_dir}/cmake/commits_since_release.txt)
    list(APPEND inputs ${counted})
    if(EXISTS ${counted})
      file(READ ${counted} count)
      if(count MATCHES "^([0-9]+)\n$")
        set(since_release ${CMAKE_MATCH_1})
      endif()
    endif()
    set(listed ${source_dir}/cmake/source_files.sha256)
    if(EXISTS ${listed})
      list(APPEND inputs ${listed})
      file(STRINGS ${listed} rows)
      foreach(row IN LISTS rows)
        if(NOT row MATCHES "^([0-9a-f]+)  (.+)$")
          message(FATAL_ERROR "${listed}: not '<SHA-256>  <file>': ${row}")
        endif()
        set(hash ${CMAKE_MATCH_1})
        set(file ${source_dir}/${CMAKE_MATCH_2})
        list(APPEND inputs ${file})
        if(EXISTS ${file})
          file(SHA256 ${file} actual)
        else()
          set(actual "")
        endif()
        if(NOT actual STREQUAL hash)
          list(APPEND changed ${CMAKE_MATCH_2})
        endif()
      endforeach()
      if(changed)
        set(is_clean FALSE)
        string(APPEND commit "-modified")
      endif()
    endif()
  elseif(own_repository)
    execute_process(COMMAND git log -1 --format=%H%n%ct WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" revision "${revision}")
    list(GET revision 0 commit)
    list(GET revision 1 time)
    stringa_commits_since_release(${source_dir} ${commit} since_release)
    # Where a shallow clone's history stops, which decides the count.
    execute_process(COMMAND git rev-parse --path-format=absolute --git-path shallow WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(EXISTS ${shallow})
      list(APPEND inputs ${shallow})
    endif()
    execute_process(COMMAND git --no-optional-locks status --porcelain --untracked-files=all
                    WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE changes RESULT_VARIABLE git_status ERROR_QUIET)
    if(git_status EQUAL 0 AND changes STREQUAL "")
      set(is_clean TRUE)
    else()
      string(APPEND commit "-modified")
    endif()
    # Where git logs every commit and checkout, wherever this work tree
    # keeps it (a linked work tree keeps it in the main repository's).
    execute_process(COMMAND git rev-parse --path-format=absolute --git-path logs/HEAD WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(EXISTS ${head_log})
      list(APPEND inputs ${head_log})
    endif()
    # Every tracked file, and every folder that holds one, for an edit
    # and a new or removed file. (Not a file that git quotes, or one whose
    # name holds a ';': the build's check of the sources sees a change of
    # those.)
    execute_process(COMMAND git -c core.quotePath=false ls-files WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE tracked OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE ";" "" tracked "${tracked}")
    string(REPLACE "\n" ";" tracked "${tracked}")
    set(folders ${source_dir})
    foreach(file IN LISTS tracked)
      if(NOT file MATCHES "^\"" AND EXISTS ${source_dir}/${file})
        list(APPEND inputs ${source_dir}/${file})
        get_filename_component(folder ${source_dir}/${file} DIRECTORY)
        list(APPEND folders ${folder})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    list(APPEND inputs ${folders})
  elseif(NOT git_status EQUAL 0 AND NOT git_refusal MATCHES "not a git repository" AND EXISTS ${source_dir}/.git)
    set(refusal "${git_refusal}")
  endif()

  if(commit STREQUAL "")
    set(summary "no commit")
  elseif(is_given)
    set(summary "commit ${commit}, as given")
  elseif(is_clean)
    set(summary "commit ${commit}, clean")
  else()
    set(summary "commit ${commit}")
  endif()

  foreach(name COMMIT TIME IS_CLEAN IS_GIVEN FROM_SOURCE_RELEASE OWN_REPOSITORY SINCE_RELEASE SUMMARY CHANGED
               REFUSAL INPUTS)
    string(TOLOWER ${name} variable)
    set(${prefix}_${name} "${${variable}}" PARENT_SCOPE)
  endforeach()
endfunction()

# stringa_commits_since_release(<work tree> <commit> <out>) sets <out> to
# the number of commits from the release commit to <commit> in the git
# repository of <work tree>: the release commit is the newest one that
# gave project() in CMakeLists.txt the version it has at <commit>
# (cmake/begin_release.cmake makes it). Empty where the history cannot
# tell: no commit set that version, or a shallow clone's history stops
# at the commit that seems to, which then only seems to.
function(stringa_commits_since_release work_tree commit out)
  set(${out} "" PARENT_SCOPE)
  execute_process(COMMAND git show ${commit}:CMakeLists.txt WORKING_DIRECTORY ${work_tree}
                  OUTPUT_VARIABLE project RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT project MATCHES "\nproject\\(stringa VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)[ )]")
    return()
  endif()
  set(version_pattern "project\\(stringa VERSION ${CMAKE_MATCH_1}\\.${CMAKE_MATCH_2}\\.${CMAKE_MATCH_3}[ )]")
  execute_process(COMMAND git log -1 --format=%H --pickaxe-regex -S${version_pattern} ${commit} -- CMakeLists.txt
                  WORKING_DIRECTORY ${work_tree} OUTPUT_VARIABLE release OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  if(release STREQUAL "")
    return()
  endif()
  execute_process(COMMAND git rev-parse --path-format=absolute --git-path shallow WORKING_DIRECTORY ${work_tree}
                  OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(EXISTS ${shallow})
    file(STRINGS ${shallow} cut_off)
    if(release IN_LIST cut_off)
      return()
    endif()
  endif()
  execute_process(COMMAND git rev-list --count ${release}..${commit} WORKING_DIRECTORY ${work_tree}
                  OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# stringa_package_version(<version> <commit> <since release> <clean> <given> <out>)
# sets <out> to the version that what a build makes carries, from
# project()'s <version> and the sources' revision (as
# stringa_read_source_revision reads it): <version> alone for the release
# commit's own sources, clean; for every other build a version that dpkg
# sorts above the release and below the next one:
#   <version>+<n>.g<commit>[.modified]
# <n> the commits since the release commit, <commit> the commit's first
# 10 hexadecimal digits (a fixed length: git's own abbreviation grows
# with the repository, and the name of a build must not change with it;
# 10 digits tell apart every commit of a repository far larger than this
# one, and keep README.txt's command lines that name the zip within its
# 80 columns), ".modified" where the sources differ from it. Where the build
# cannot know <n> (a commit given by -DSTRINGA_COMMIT, a source release
# that records none, a shallow clone) or the commit, it is 0, which sorts
# below every counted build, and what is not known is said instead:
#   <version>+0.g<commit>.given, <version>+0.g<commit>.uncounted, <version>+0.unknown
# Never the plain <version>: that would claim to be the release, which the
# build cannot know it is, and apt would not upgrade it to the release.
function(stringa_package_version version commit since_release clean given out)
  string(REGEX REPLACE "-modified$" "" named "${commit}")
  string(TOLOWER "${named}" named)
  if(NOT named MATCHES "^[0-9a-f]+$")
    set(named "")
  endif()
  string(SUBSTRING "${named}" 0 10 named)
  if(clean AND since_release STREQUAL "0")
    set(${out} ${version} PARENT_SCOPE)
    return()
  endif()
  if(named STREQUAL "")
    set(${out} ${version}+0.unknown PARENT_SCOPE)
    return()
  endif()
  if(given)
    set(${out} ${version}+0.g${named}.given PARENT_SCOPE)
    return()
  endif()
  if(since_release STREQUAL "")
    set(result ${version}+0.g${named}.uncounted)
  else()
    set(result ${version}+${since_release}.g${named})
  endif()
  if(NOT clean)
    string(APPEND result .modified)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
