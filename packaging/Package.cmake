# SPDX-License-Identifier: GPL-3.0-or-later
# How Fenlo is laid out when installed, and its Debian package (cpack -G DEB in the build
# folder; scripts/check-package.sh packs and checks it).

set(FENLO_ID org.fenlo.Fenlo)
set(FENLO_SUMMARY "notch-shaped panel for the top of the screen")
set(FENLO_MAINTAINER "Fenlo Developers <developers@fenlo.org>")

# The newest release named in the changelog and the metainfo is the one being built.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog newest LIMIT_COUNT 1)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${FENLO_ID}.metainfo.xml.in metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\" date=\"([^\"]*)\"" release "${metainfo}")
set(release "${CMAKE_MATCH_1}")
set(FENLO_RELEASE_DATE "${CMAKE_MATCH_2}")
if(NOT newest MATCHES "^fenlo \\(${PROJECT_VERSION}\\) " OR NOT release STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog and the metainfo's newest release must both be "
                        "${PROJECT_VERSION}, the project's version")
endif()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${FENLO_ID}.desktop DESTINATION share/applications)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${FENLO_ID}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/share/metainfo/${FENLO_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/${FENLO_ID}.metainfo.xml
    DESTINATION share/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION share/icons)

# The manual page is made from the help the program prints.
set(FENLO_MANPAGE ${CMAKE_BINARY_DIR}/share/man/man1/fenlo.1.gz)
add_custom_command(OUTPUT ${FENLO_MANPAGE}
    COMMAND ${CMAKE_COMMAND} -DFENLO=$<TARGET_FILE:fenlo> -DVERSION=${PROJECT_VERSION}
            -DDATE=${FENLO_RELEASE_DATE} -DSUMMARY=${FENLO_SUMMARY} -DOUT=${FENLO_MANPAGE}
            -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
    DEPENDS fenlo ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
        ${CMAKE_CURRENT_LIST_DIR}/${FENLO_ID}.metainfo.xml.in
    COMMENT "Writing the manual page from fenlo --help")
add_custom_target(fenlo-manpage ALL DEPENDS ${FENLO_MANPAGE})
install(FILES ${FENLO_MANPAGE} DESTINATION share/man/man1)

set(FENLO_CHANGELOG ${CMAKE_BINARY_DIR}/share/doc/fenlo/changelog.gz)
add_custom_command(OUTPUT ${FENLO_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/doc/fenlo
    COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${FENLO_CHANGELOG}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(fenlo-changelog ALL DEPENDS ${FENLO_CHANGELOG})
install(FILES ${FENLO_CHANGELOG} ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/fenlo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides
    RENAME fenlo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fenlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Fenlo Developers")
set(CPACK_PACKAGE_CONTACT ${FENLO_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FENLO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${FENLO_SUMMARY})
set(CPACK_PACKAGE_DESCRIPTION "Fenlo keeps a black, notch-shaped panel centred on the top edge of the
screen. Collapsed, it shows what is playing and when the volume, the
brightness or the charger changes. When the pointer rests on it, it opens
into a panel with music, files, calendar, notes, clipboard and monitor tabs.

Fenlo runs on X11 desktops and on Wayland desktops whose compositor offers
layer-shell (KDE Plasma, sway and other wlroots compositors), and lives in
the tray.")
# The libraries come from the programs' own links; what they load at run time is named here:
# the QML modules and Qt's plugins, the symbol font, the opener, and GIO (opened where no portal
# gives the motion setting).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, qml6-module-qtquick, qml6-module-qtqml-workerscript, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, libqt6svg6, fonts-material-design-icons-iconfont, xdg-utils, libglib2.0-0, hicolor-icon-theme")
# The countdown's chime: the sound library, opened on its first ring, with its backend and the
# sound theme; without them the countdown ends silently. Then text from elsewhere in any
# script, icons for shelved files where the desktop names no theme, a session bus to find the
# players on, and the schema of the desktop's motion setting.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libcanberra0, libcanberra-pulse, sound-theme-freedesktop, fonts-noto-cjk, fonts-noto-color-emoji, fonts-dejavu-core, adwaita-icon-theme, dbus-user-session | dbus-x11, gsettings-desktop-schemas")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "kdeconnect | gnome-shell-extension-gsconnect")
# The same build packs into the same bytes: CPack dates every member by SOURCE_DATE_EPOCH,
# which PackageTime.cmake sets at packing time from the last commit.
set(CPACK_FENLO_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageTime.cmake)
include(CPack)
