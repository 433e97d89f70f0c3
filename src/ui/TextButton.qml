// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// A button that is only its label: 12 medium in soft white, dimmer while pressed.
Item {
    id: button
    property string text
    // Empty room after the label that still belongs to the button.
    property real trailingInset: 0
    signal clicked

    implicitWidth: label.implicitWidth + trailingInset
    implicitHeight: label.implicitHeight

    PlainText {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: button.text
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Qt.rgba(1, 1, 1, area.pressed ? 0.45 : 0.75)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
