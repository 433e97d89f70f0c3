// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// One tab of the tab bar: a symbol over a capsule that shows which tab is open.
Item {
    id: button
    required property var tab
    signal chosen

    width: 27
    height: 22

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, button.tab.capsuleOpacity)
    }
    Symbol {
        anchors.fill: parent
        name: button.tab.symbol
        size: 15
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, button.tab.foregroundOpacity)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.chosen()
    }

    ToolTipBubble {
        target: area
        text: button.tab.title
        y: parent.height + 6
        x: (parent.width - width) / 2
    }
}
