# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the GNOME 43-44 script from the shared core module: the module imports nothing and ends
# with its one export line; a script is that module without the line (its `var`s are what the
# old imports system hands out).
#   cmake -DIN=core.js -DOUT=script.js -P LegacyScript.cmake
file(READ ${IN} module)
string(REGEX MATCHALL "(^|\n)[ \t]*(export|import)[ \t{*]" statements "${module}")
list(LENGTH statements count)
if(NOT count EQUAL 1 OR NOT module MATCHES "\nexport {[^}\n]*};\n$")
    message(FATAL_ERROR "${IN} must import nothing and export only on its last line")
endif()
string(REGEX REPLACE "\nexport {[^}\n]*};\n$" "\n" script "${module}")
file(WRITE ${OUT} "${script}")
