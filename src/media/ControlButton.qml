// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// A transport button: a symbol without chrome in a 40 × 40 frame that takes clicks everywhere.
Item {
    id: control
    property string symbol
    property real size: 18
    property string help
    signal clicked

    width: 40
    height: 40

    Symbol {
        anchors.centerIn: parent
        name: control.symbol
        size: control.size * 1.3
        color: area.pressed ? Qt.rgba(1, 1, 1, 0.6) : "white"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.clicked()
    }
    ToolTipBubble {
        target: area
        text: control.help
        y: parent.height + 2
        x: (parent.width - width) / 2
    }
}
