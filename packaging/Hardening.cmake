# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags, as dpkg-buildflags hands them to a distribution's package build:
# the stack protector, FORTIFY's checked functions, format checks, and a relocation table made
# read-only after loading with every symbol bound at start (RELRO and BIND_NOW). Only those are
# taken; optimisation and debugging stay the build type's. A sanitizer build goes without:
# FORTIFY's checked copies of the string functions hide accesses from AddressSanitizer.
option(FENLO_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
find_program(FENLO_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT FENLO_HARDENING OR "${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize")
    return()
endif()
if(NOT FENLO_DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags is missing: Fenlo is built without hardening flags")
    return()
endif()

function(fenlo_buildflags kind out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${FENLO_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags INCLUDE REGEX
        "^(-fstack-protector.*|-fstack-clash-protection|-fcf-protection.*|-mbranch-protection=.*|-D_FORTIFY_SOURCE=.*|-Wformat.*|-Werror=format-security|-Wl,-z,.*)$")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

fenlo_buildflags(CPPFLAGS cppflags)
fenlo_buildflags(CXXFLAGS cxxflags)
fenlo_buildflags(LDFLAGS ldflags)
# FORTIFY needs the optimiser: an unoptimised build would only be warned about it.
foreach(flag IN LISTS cppflags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
        add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
    else()
        add_compile_options(${flag})
    endif()
endforeach()
add_compile_options(${cxxflags})
add_link_options(${ldflags})
message(STATUS "Hardening flags: ${cppflags} ${cxxflags} ${ldflags}")
