// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// An icon over a short message, for a tab with nothing to list.
Item {
    id: hint
    property string icon
    property string text

    Column {
        anchors.centerIn: parent
        spacing: 8

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: hint.icon
            size: 26
            color: Qt.rgba(1, 1, 1, 0.55)
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: hint.text
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            color: Qt.rgba(1, 1, 1, 0.55)
        }
    }
}
