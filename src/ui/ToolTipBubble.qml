// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// A tooltip for `target`, shown after the pointer rests there and only while it stays.
Rectangle {
    id: bubble
    required property MouseArea target
    property string text
    // Longer texts wrap at this width.
    property real maximumWidth: 10000

    visible: tracker.shown
    z: 100
    width: label.implicitWidth + 12
    height: label.implicitHeight + 6
    radius: 4
    color: "#3a3a3c"
    border.color: "#505052"

    PlainText {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bubble.maximumWidth - 12)
        wrapMode: Text.WrapAnywhere
        text: bubble.text
        color: "white"
        font.pixelSize: 11
    }
    ToolTipTracker {
        id: tracker
        target: bubble.target
        hovered: bubble.target.containsMouse
        pressed: bubble.target.pressed
    }
}
