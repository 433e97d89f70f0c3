// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// A menu inside the panel, hung below the middle of the notch. A click anywhere else in the
// panel dismisses it, as one on the desktop would.
Item {
    id: layer
    required property MenuModel menu
    required property real menuTop

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: layer.menu.close()
    }
    PopupMenu {
        id: popup
        objectName: "panelMenu"
        menu: layer.menu
        x: Math.round((layer.width - width) / 2)
        y: layer.menuTop + 6
        Component.onCompleted: forceActiveFocus()
    }
}
