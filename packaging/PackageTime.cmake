# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack before it packs: every member of the package is dated by SOURCE_DATE_EPOCH, so
# that one build packs into the same bytes each time. An epoch given by the caller wins; else
# the last commit's time, else (a tree without git) the newest changelog entry's date.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    return()
endif()
execute_process(COMMAND git -C "${CPACK_FENLO_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS "${CPACK_FENLO_SOURCE_DIR}/packaging/changelog" signed REGEX "^ -- ")
    list(GET signed 0 signed)
    string(REGEX REPLACE "^ -- .*>  " "" date "${signed}")
    execute_process(COMMAND date -u -d "${date}" +%s
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "no date for the package: neither git nor the changelog gave one")
    endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
