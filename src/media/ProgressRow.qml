// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The progress bar with the elapsed and total time; a click or drag seeks when it ends.
Column {
    id: row
    required property MusicViewModel model
    spacing: 4

    Item {
        width: row.width
        height: 5
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.18)
        }
        Rectangle {
            height: parent.height
            width: Math.max(4, parent.width * row.model.fraction)
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        MouseArea {
            // A little taller than the bar, so it is easy to hit.
            anchors.fill: parent
            anchors.topMargin: -4
            anchors.bottomMargin: -4
            onReleased: (mouse) => row.model.seekAt(mouse.x, width)
        }
    }
    Item {
        width: row.width
        height: elapsed.implicitHeight
        PlainText {
            id: elapsed
            text: row.model.elapsedText
            font.pixelSize: 10
            color: Qt.rgba(1, 1, 1, 0.5)
        }
        PlainText {
            anchors.right: parent.right
            text: row.model.durationText
            font.pixelSize: 10
            color: Qt.rgba(1, 1, 1, 0.5)
        }
    }
    Timer {
        interval: 1000
        repeat: true
        running: row.visible
        onTriggered: row.model.updatePosition()
    }
}
