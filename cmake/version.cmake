# SPDX-License-Identifier: GPL-3.0-or-later
# The version of a build, from git where there is a checkout:
#
#   on the release tag v<BASE>        <BASE>                                     (0.1.0)
#   on any other commit               <BASE>+git<YYYYMMDD>.<abbreviated commit>  (0.1.0+git20261216.a599819)
#   without git or a checkout         <BASE>
#
# <BASE> is the last release (project(VERSION) in the top-level CMakeLists.txt) and the date is
# the commit's, in UTC. dpkg orders "0.1.0+git…" above 0.1.0 and below the next release, and
# later days above earlier ones.
#
#   qal_version(SOURCE_DIR BASE OUT_VERSION OUT_DATE)   OUT_DATE: the commit's date, YYYY-MM-DD
#                                                       (empty for a plain version)
#   cmake -DSOURCE_DIR=DIR -DBASE=X.Y.Z -P cmake/version.cmake   prints the version
function(qal_version source_dir base out_version out_date)
  set(version "${base}")
  set(date "")
  find_program(QAL_GIT_EXECUTABLE git)
  if(QAL_GIT_EXECUTABLE)
    # Only a checkout of this tree counts, not one that happens to hold an unpacked tarball.
    execute_process(COMMAND ${QAL_GIT_EXECUTABLE} rev-parse --show-toplevel
                    WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc EQUAL 0)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" here)
    endif()
    if(rc EQUAL 0 AND top STREQUAL here)
      execute_process(COMMAND ${QAL_GIT_EXECUTABLE} describe --tags --exact-match --match "v[0-9]*" HEAD
                      WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE rc
                      OUTPUT_VARIABLE tag OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(rc EQUAL 0 AND NOT tag STREQUAL "v${base}")
        message(WARNING "The tag ${tag} does not name this release (${base}); the build counts as untagged.")
      endif()
      if(NOT (rc EQUAL 0 AND tag STREQUAL "v${base}"))
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                                ${QAL_GIT_EXECUTABLE} log -1 --abbrev=7 --date=format-local:%Y%m%d --format=%cd.%h HEAD
                        WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE rc
                        OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(rc EQUAL 0 AND stamp MATCHES "^([0-9][0-9][0-9][0-9])([0-9][0-9])([0-9][0-9])\\.[0-9a-f]+$")
          set(version "${base}+git${stamp}")
          set(date "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
        endif()
      endif()
    endif()
  endif()
  set(${out_version} "${version}" PARENT_SCOPE)
  set(${out_date} "${date}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qal_version("${SOURCE_DIR}" "${BASE}" version date)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${version}")
endif()
