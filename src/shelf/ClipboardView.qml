// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The clipboard tab: the copied texts, newest first, each a click away from the clipboard.
Item {
    id: view
    required property ClipboardViewModel model

    EmptyHint {
        anchors.fill: parent
        visible: view.model.isEmpty
        icon: "doc.on.clipboard"
        text: view.model.emptyText
    }

    Column {
        anchors.fill: parent
        visible: !view.model.isEmpty
        spacing: 8

        Item {
            id: header
            width: parent.width
            height: Math.max(headerLabel.implicitHeight, clearLabel.implicitHeight)

            PlainText {
                id: headerLabel
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: view.model.headerText
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.55)
            }
            PlainText {
                id: clearLabel
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: view.model.clearText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: clearArea.pressed ? Qt.rgba(1, 1, 1, 0.45) : Qt.rgba(1, 1, 1, 0.75)
                MouseArea {
                    id: clearArea
                    anchors.fill: parent
                    onClicked: view.model.clear()
                }
            }
        }

        Flickable {
            width: parent.width
            height: parent.height - header.height - parent.spacing
            contentHeight: rows.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: rows
                width: parent.width
                spacing: 5

                Repeater {
                    model: view.model.rows
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        width: rows.width
                        height: label.implicitHeight + 12
                        radius: 8
                        color: area.pressed ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.08)

                        PlainText {
                            id: label
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.right: symbol.left
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.text
                            font.pixelSize: 12
                            color: "white"
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Symbol {
                            id: symbol
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            name: "doc.on.doc"
                            size: 11
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: view.model.copy(row.modelData.id)
                        }
                        // Inside the row: below it the list would cut the bubble off.
                        ToolTipBubble {
                            target: area
                            text: view.model.copyHelp
                            anchors.right: symbol.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
}
