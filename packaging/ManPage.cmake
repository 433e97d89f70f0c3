# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the manual page fenlo.1.gz from what `fenlo --help` prints in English, so that the
# two never tell different stories.
#   cmake -DFENLO=<program> -DVERSION=<version> -DDATE=<release date, YYYY-MM-DD>
#         -DSUMMARY=<one line> -DOUT=<fenlo.1.gz> -P ManPage.cmake
if(NOT DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "the manual page needs the release's date as YYYY-MM-DD, not \"${DATE}\"")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES LANGUAGE=en LANG=C.UTF-8
            ${FENLO} --help
    OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "fenlo --help failed (${status})")
endif()
# CMake's lists are cut at semicolons.
if(help MATCHES ";")
    message(FATAL_ERROR "the help holds a semicolon, which this script cannot keep")
endif()

function(roff text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The help is paragraphs apart by blank lines: the usage, the description, then the options.
string(REPLACE "\n\n" ";" paragraphs "${help}")
set(description "")
set(options "")
foreach(paragraph IN LISTS paragraphs)
    string(STRIP "${paragraph}" paragraph)
    if(paragraph MATCHES "^Usage: ")
        continue()
    elseif(paragraph MATCHES "^Options:\n")
        string(REGEX REPLACE "^Options:\n" "" paragraph "${paragraph}")
        string(REPLACE "\n" ";" lines "${paragraph}")
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            if(NOT line MATCHES "^(-[^ ]*( -[^ ]*)*)  +(.*)$")
                message(FATAL_ERROR "an option line the manual page cannot read: ${line}")
            endif()
            set(names "${CMAKE_MATCH_1}")
            roff("${CMAKE_MATCH_3}" text)
            string(REPLACE ", " ";" names "${names}")
            set(spelled "")
            foreach(name IN LISTS names)
                roff("${name}" name)
                list(APPEND spelled "\\fB${name}\\fR")
            endforeach()
            list(JOIN spelled ", " spelled)
            string(APPEND options ".TP\n${spelled}\n${text}\n")
        endforeach()
    else()
        roff("${paragraph}" text)
        string(APPEND description ".PP\n${text}\n")
    endif()
endforeach()
if(options STREQUAL "" OR description STREQUAL "")
    message(FATAL_ERROR "fenlo --help did not read as usage, description and options")
endif()

roff("${SUMMARY}" summary)
# The page is dated by the version's release, so that the same version always reads the same.
set(page ".TH FENLO 1 \"${DATE}\" \"fenlo ${VERSION}\" \"User Commands\"
.SH NAME
fenlo \\- ${summary}
.SH SYNOPSIS
.B fenlo
[\\fIoptions\\fR]
.SH DESCRIPTION
${description}.SH OPTIONS
${options}.SH EXIT STATUS
.TP
.B 0
Fenlo was quit, or it handed its request to the Fenlo already running, or it printed its help or
version.
.TP
.B 2
An option or argument was not understood; nothing was started.
.SH FILES
.TP
.I ~/.config/fenlo/fenlo.ini
The settings, together with the files on the shelf (the \\fBfenlo.tray\\fR key) and the note
(the \\fBfenlo.note\\fR key): read at start, written at every change.
.TP
.I ~/.config/fenlo/fenlo.ini.damaged
Where a settings file too large to be Fenlo's is set aside; Fenlo then starts with its defaults.
.TP
.I ~/.config/autostart/fenlo.desktop
Written while Fenlo is set to open at login, removed when it is not; delete it to stop Fenlo
opening at login.
.TP
.I ~/.local/share/fenlo/calendars/
Read by the calendar tab: iCalendar (.ics) files, and folders of them one level down.
.TP
.I $XDG_RUNTIME_DIR/fenlo\\-media\\-player
The player the music tab follows, written by Fenlo's media helper.
.TP
.IR /proc ,\\ /sys/class/power_supply ,\\ /sys/class/backlight
Read for the monitor tab, the charger and the brightness.
.TP
.I /usr/share/gnome\\-shell/extensions/fenlo@fenlo.org/
Fenlo's GNOME Shell extension, which tells Fenlo where the pointer is and which windows are open
in GNOME's Wayland session; turn it on once with
.B gnome\\-extensions enable fenlo@fenlo.org
and log in again.
.SH ENVIRONMENT
.TP
.B XDG_CONFIG_HOME
Where the settings and the autostart entry are kept, instead of \\fI~/.config\\fR.
.TP
.B XDG_DATA_HOME
Where the calendars folder is looked for, instead of \\fI~/.local/share\\fR.
.TP
.B LANGUAGE
Fenlo speaks Spanish when the first preferred language is Spanish, and English otherwise.
.TP
.B QT_QPA_PLATFORM
When set (\\fBxcb\\fR or \\fBwayland\\fR), the window system Fenlo runs on; otherwise it chooses.
.TP
.B XDG_CURRENT_DESKTOP
When it names GNOME in a Wayland session, Fenlo asks its GNOME Shell extension for the pointer
and the windows.
.SH SEE ALSO
.BR gnome\\-extensions (1),
.BR xdg\\-open (1),
.BR vdirsyncer (1)
")
get_filename_component(folder "${OUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUT}")
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed")
endif()
