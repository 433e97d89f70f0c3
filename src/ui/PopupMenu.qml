// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// A small menu drawn inside the panel, in its dark colours: what it holds and how it answers
// keys live in its MenuModel.
Rectangle {
    id: popup
    required property MenuModel menu

    visible: menu.open
    focus: menu.open
    // As wide as its longest entry.
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < entries.count; ++i) {
            const entry = entries.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    width: Math.max(160, widestEntry + 8)
    height: column.implicitHeight + 8
    radius: 8
    color: "#2c2c2e"
    border.color: Qt.rgba(1, 1, 1, 0.12)

    onVisibleChanged: if (visible) forceActiveFocus()
    Keys.onPressed: (event) => { event.accepted = popup.menu.pressKey(event.key, event.modifiers) }

    Column {
        id: column
        x: 4
        y: 4
        width: popup.width - 8
        Repeater {
            id: entries
            model: popup.menu.entries
            delegate: Item {
                required property var modelData
                required property int index
                width: column.width
                implicitWidth: label.implicitWidth + 36
                height: modelData.separator ? 9 : 24

                Rectangle {
                    visible: parent.modelData.separator
                    anchors.centerIn: parent
                    width: parent.width - 16
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.15)
                }
                Rectangle {
                    anchors.fill: parent
                    visible: !parent.modelData.separator && popup.menu.current === parent.index
                    radius: 4
                    color: "#0a84ff"
                }
                PlainText {
                    id: label
                    visible: !parent.modelData.separator
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    text: parent.modelData.title
                    font.pixelSize: 13
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !parent.modelData.separator
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onEntered: popup.menu.current = parent.index
                    onClicked: popup.menu.activate(parent.index)
                }
            }
        }
    }
}
