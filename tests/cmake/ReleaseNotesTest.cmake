# Runs cmake/ReleaseNotes.cmake on small changelogs and checks what it makes,
# and what it refuses.
#   cmake -DSCRIPT=cmake/ReleaseNotes.cmake -DWORK=DIR -P ReleaseNotesTest.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)
macro(fail text)
  message(SEND_ERROR "${case}: ${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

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

set(case "two releases on one day")
make_notes("${two_on_one_day}" 2.0.0)
if(NOT code EQUAL 0)
  fail("refused: ${error}")
endif()
# Debian wants each entry newer than the one below it.
string(REGEX MATCHALL "Tue, 15 Dec 2026 [0-9:]+" stamps "${debian}")
if(NOT stamps STREQUAL "Tue, 15 Dec 2026 12:01:00;Tue, 15 Dec 2026 12:00:00")
  fail("entries stamped ${stamps}")
endif()
string(REGEX MATCHALL "animidx \\([^)]+\\)" entries "${debian}")
if(NOT entries STREQUAL "animidx (2.0.0);animidx (1.0.0)")
  fail("Debian entries ${entries}")
endif()
string(REGEX MATCHALL "release version=\"[^\"]+\" date=\"[^\"]+\"" releases "${metainfo}")
if(NOT releases STREQUAL "release version=\"2.0.0\" date=\"2026-12-15\";release version=\"1.0.0\" date=\"2026-12-15\"")
  fail("AppStream releases ${releases}")
endif()
if(debian MATCHES "Not yet" OR metainfo MATCHES "Not yet")
  fail("the unreleased entry was written")
endif()

set(case "the project's version is not the newest release")
make_notes("${two_on_one_day}" 2.0.1)
if(code EQUAL 0 OR NOT error MATCHES "the newest release is 2.0.0, but the project's version is 2.0.1")
  fail("exit ${code}: ${error}")
endif()

set(case "a release without a date")
make_notes("## [1.0.0]\n\n- First.\n" 1.0.0)
if(code EQUAL 0 OR NOT error MATCHES "release 1.0.0 has no date")
  fail("exit ${code}: ${error}")
endif()

set(case "nothing released")
make_notes("## [Unreleased]\n\n- Not yet.\n" 1.0.0)
if(code EQUAL 0 OR NOT error MATCHES "no released version")
  fail("exit ${code}: ${error}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
