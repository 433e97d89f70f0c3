// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// One shelved file: its icon over its name on at most two lines, on a faint rounded card that
// takes clicks everywhere. A click opens the file, a right click shows its menu, and dragging
// it away starts a drag of the file itself.
Rectangle {
    id: tile
    required property string name
    required property string path
    required property string icon
    // Where the tooltip is drawn: outside the list, which clips what leaves its bounds.
    property Item tooltipLayer: tile
    signal opened
    // Where the right click was, in the tile.
    signal menuRequested(real x, real y)
    signal dragRequested

    width: 84 + 2 * 8
    height: column.implicitHeight + 2 * 8
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.08)

    Column {
        id: column
        anchors.centerIn: parent
        width: 84
        spacing: 6

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            sourceSize: Qt.size(112, 112)
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: tile.icon
        }
        PlainText {
            width: parent.width
            text: tile.name
            font.pixelSize: 11
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    MouseArea {
        id: area
        property point pressedAt
        property bool dragging: false
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            pressedAt = Qt.point(mouse.x, mouse.y)
            dragging = false
        }
        onPositionChanged: (mouse) => {
            if (!pressed || dragging || !(mouse.buttons & Qt.LeftButton))
                return
            if (Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) >= 8) {
                dragging = true
                tile.dragRequested()
            }
        }
        onClicked: (mouse) => {
            if (dragging)
                return
            if (mouse.button === Qt.RightButton)
                tile.menuRequested(mouse.x, mouse.y)
            else
                tile.opened()
        }
    }

    ToolTipBubble {
        parent: tile.tooltipLayer
        target: area
        text: tile.path
        maximumWidth: parent.width
        onVisibleChanged: {
            if (!visible)
                return
            const at = tile.mapToItem(parent, tile.width / 2, 0)
            x = Math.max(0, Math.min(at.x - width / 2, parent.width - width))
            y = Math.max(0, at.y - height - 4)
        }
    }
}
