# Writes OUT, a header that names the source tree's revision, at every build, and rewrites it
# only when the revision changed, so that a build after a commit names that commit and no
# other build recompiles anything. A tree with changes not yet committed reads REV+changes;
# outside a git checkout the revision is empty.
#
#   cmake -DSOURCE=DIR -DOUT=FILE -P revision.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND git rev-parse --short=12 HEAD
                WORKING_DIRECTORY "${SOURCE}"
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  set(revision "")
else()
  execute_process(COMMAND git status --porcelain --untracked-files=no
                  WORKING_DIRECTORY "${SOURCE}"
                  OUTPUT_VARIABLE changes ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND revision "+changes")
  endif()
endif()

set(text "// Written at build time by tools/compare/revision.cmake.\n#pragma once\n#define APSP_REVISION \"${revision}\"\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
