// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The calendar tab: the next events as cards, or a hint when there are none to list.
Item {
    id: view
    required property CalendarViewModel model

    EmptyHint {
        anchors.fill: parent
        visible: view.model.showsHint
        icon: view.model.hintSymbol
        text: view.model.hintText
    }

    Flickable {
        anchors.fill: parent
        visible: !view.model.showsHint
        contentHeight: cards.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: cards
            width: parent.width
            spacing: 6

            Repeater {
                model: view.model.rows
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    width: cards.width
                    height: Math.max(title.implicitHeight, join.height) + 14
                    radius: 9
                    color: Qt.rgba(1, 1, 1, 0.08)

                    Item {
                        id: time
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: view.model.timeWidth
                        height: timeText.implicitHeight
                        clip: true
                        TabularDigits {
                            id: timeText
                            text: card.modelData.time
                            pixelSize: 12
                            weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.6)
                        }
                    }
                    PlainText {
                        id: title
                        anchors.left: time.right
                        anchors.leftMargin: 12
                        anchors.right: join.visible ? join.left : parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.modelData.title
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Rectangle {
                        id: join
                        visible: card.modelData.canJoin
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: joinLabel.implicitWidth + 20
                        height: joinLabel.implicitHeight + 6
                        radius: height / 2
                        color: view.model.accent
                        opacity: joinArea.pressed ? 0.8 : 1
                        PlainText {
                            id: joinLabel
                            anchors.centerIn: parent
                            text: view.model.joinText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                        MouseArea {
                            id: joinArea
                            anchors.fill: parent
                            onClicked: view.model.join(card.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
