# Runs cmake/ReleaseNotes.cmake on small changelogs and checks what it makes,
# and what it refuses.
#   cmake -DSCRIPT=cmake/ReleaseNotes.cmake -DWORK=DIR -P ReleaseNotesTest.cmake
cmake_minimum_required(VERSION 3.25)

# A failed check says so and lets the others run; cmake then exits with 1.
function(fail text)
  message(SEND_ERROR "${case}: ${text}")
endfunction()

# Runs the script on CHANGELOG (the text) as version VERSION; leaves its exit
# code in `code`, its error output in `error`, what it wrote in `debian` and
# `metainfo`.
function(make_notes changelog version)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  file(WRITE "${WORK}/CHANGELOG.md" "${changelog}")
  file(WRITE "${WORK}/in.xml" "@RELEASES@\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${WORK}/CHANGELOG.md -DVERSION=${version} "-DMAINTAINER=A <a@example.org>"
            -DDEBIAN_CHANGELOG=${WORK}/changelog -DMETAINFO_IN=${WORK}/in.xml -DMETAINFO=${WORK}/out.xml
            -P ${SCRIPT}
    RESULT_VARIABLE result ERROR_VARIABLE stderr)
  set(debian "")
  set(metainfo "")
  if(result EQUAL 0)
    file(READ "${WORK}/changelog" debian)
    file(READ "${WORK}/out.xml" metainfo)
  endif()
  set(code "${result}" PARENT_SCOPE)
  string(REGEX REPLACE "[ \n]+" " " stderr "${stderr}")  # as one line, however CMake wrapped it
  set(error "${stderr}" PARENT_SCOPE)
  set(debian "${debian}" PARENT_SCOPE)
  set(metainfo "${metainfo}" PARENT_SCOPE)
endfunction()

set(two_on_one_day [[
# Changelog

## [Unreleased]

- Not yet.

## [2.0.0] - 2026-12-15

### Changed

- Second.

## [1.0.0] - 2026-12-15

### Added

- First.
]])

# Fails unless the matches of PATTERN in TEXT are EXPECTED, a list.
function(expect_matches what pattern text expected)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  if(NOT found STREQUAL expected)
    fail("${what}: ${found}")
  endif()
endfunction()

# Fails unless the script refuses CHANGELOG as version VERSION with MESSAGE.
function(expect_refused case changelog version message)
  make_notes("${changelog}" ${version})
  if(code EQUAL 0 OR NOT error MATCHES "${message}")
    fail("exit ${code}: ${error}")
  endif()
endfunction()

set(case "two releases on one day")
make_notes("${two_on_one_day}" 2.0.0)
if(NOT code EQUAL 0)
  fail("refused: ${error}")
endif()
# Debian wants each entry newer than the one below it.
expect_matches("entries stamped" "Tue, 15 Dec 2026 [0-9:]+" "${debian}"
               "Tue, 15 Dec 2026 12:01:00;Tue, 15 Dec 2026 12:00:00")
expect_matches("Debian entries" "animidx \\([^)]+\\)" "${debian}" "animidx (2.0.0);animidx (1.0.0)")
expect_matches("AppStream releases" "version=\"[^\"]+\" date=\"[^\"]+\"" "${metainfo}"
               "version=\"2.0.0\" date=\"2026-12-15\";version=\"1.0.0\" date=\"2026-12-15\"")
expect_matches("unreleased entries" "Not yet" "${debian}${metainfo}" "")

expect_refused("the project's version is not the newest release" "${two_on_one_day}" 2.0.1
               "the newest release is 2.0.0, but the project's version is 2.0.1")
expect_refused("a release without a date" "## [1.0.0]\n\n- First.\n" 1.0.0 "release 1.0.0 has no date")
expect_refused("nothing released" "## [Unreleased]\n\n- Not yet.\n" 1.0.0 "no released version")
