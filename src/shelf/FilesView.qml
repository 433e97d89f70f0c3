// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The files tab: a header with the count and the two buttons over a row of tiles, or the hint
// when the tray is empty.
Item {
    id: view
    required property FilesViewModel model

    EmptyHint {
        anchors.fill: parent
        visible: view.model.count === 0
        icon: view.model.emptyHintSymbol
        text: view.model.emptyHintText
    }

    Item {
        id: header
        visible: view.model.count > 0
        width: parent.width
        height: Math.max(count.implicitHeight, buttons.implicitHeight)

        PlainText {
            id: count
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: view.model.headerText
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, 0.55)
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            TextButton {
                objectName: "shareButton"
                text: view.model.shareLabel
                trailingInset: 10
                onClicked: view.model.share()
            }
            TextButton {
                objectName: "emptyButton"
                text: view.model.emptyLabel
                onClicked: view.model.empty()
            }
        }
    }

    // Builds only the tiles in sight, so a long tray opens as fast as a short one.
    ListView {
        id: tiles
        objectName: "tiles"
        visible: view.model.count > 0
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: view.model
        delegate: FileTile {
            required property int index
            y: (tiles.height - height) / 2
            tooltipLayer: view
            onOpened: view.model.open(index)
            onMenuRequested: (x, y) => {
                const at = mapToItem(view, x, y)
                menu.x = Math.max(0, Math.min(at.x, view.width - menu.width))
                menu.y = Math.max(0, Math.min(at.y, view.height - menu.height))
                view.model.showMenu(index)
            }
            onDragRequested: view.model.startDrag(index)
        }

        // An ordinary wheel scrolls the row sideways too.
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                tiles.contentX = view.model.wheelScrolledX(tiles.contentX, event.angleDelta,
                    event.pixelDelta, tiles.originX, tiles.contentWidth, tiles.width)
            }
        }
    }

    // Fades over the row's ends show that there is more beyond them.
    Rectangle {
        visible: tiles.visible && !tiles.atXBeginning
        anchors.left: tiles.left
        anchors.top: tiles.top
        anchors.bottom: tiles.bottom
        width: 24
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "black" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        visible: tiles.visible && !tiles.atXEnd
        anchors.right: tiles.right
        anchors.top: tiles.top
        anchors.bottom: tiles.bottom
        width: 24
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: "black" }
        }
    }

    // A click beside the open menu dismisses it, as one on the desktop would.
    // It also takes the hover, so no tile shows its tooltip over the menu.
    MouseArea {
        anchors.fill: parent
        z: 1
        visible: menu.visible
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: view.model.tileMenu.close()
    }
    PopupMenu {
        id: menu
        objectName: "tileMenu"
        z: 2
        menu: view.model.tileMenu
    }
}
