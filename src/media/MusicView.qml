// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The music tab: cover, title, artist, player, progress and the transport buttons.
Item {
    id: view
    required property MusicViewModel model

    EmptyHint {
        anchors.fill: parent
        visible: !view.model.hasTrack
        icon: "music.note"
        text: view.model.emptyText
    }

    Item {
        anchors.fill: parent
        visible: view.model.hasTrack

        Item {
            id: cover
            width: 110
            height: 110
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.1)
                visible: !view.model.hasCover
                Symbol {
                    anchors.centerIn: parent
                    name: "music.note"
                    size: 40
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
            }
            CoverView {
                anchors.fill: parent
                radius: 14
                image: view.model.cover
            }
        }

        Column {
            anchors.left: cover.right
            anchors.leftMargin: 16
            anchors.right: buttons.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            PlainText {
                width: parent.width
                text: view.model.title
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainText {
                width: parent.width
                text: view.model.artist
                color: Qt.rgba(1, 1, 1, 0.65)
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            Row {
                width: parent.width
                spacing: 8
                visible: player.text !== "" || output.text !== ""
                PlainText {
                    id: player
                    width: Math.min(implicitWidth,
                                    output.text !== "" ? parent.width / 2 : parent.width)
                    text: view.model.playerName
                    visible: text !== ""
                    color: Qt.rgba(1, 1, 1, 0.4)
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
                // The Bluetooth device the sound plays through.
                Row {
                    spacing: 3
                    visible: output.text !== ""
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: view.model.outputSymbol
                        size: 12
                        color: Qt.rgba(1, 1, 1, 0.4)
                    }
                    PlainText {
                        id: output
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, view.width / 3)
                        text: view.model.outputText
                        color: Qt.rgba(1, 1, 1, 0.4)
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
            }
            Item {
                width: 1
                height: 4
                visible: view.model.showsProgress
            }
            ProgressRow {
                width: parent.width
                visible: view.model.showsProgress
                model: view.model
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 18
            ControlButton {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "backward.fill"
                size: 18
                help: view.model.previousHelp
                onClicked: view.model.previous()
            }
            ControlButton {
                anchors.verticalCenter: parent.verticalCenter
                symbol: view.model.playPauseSymbol
                size: 28
                help: view.model.playPauseHelp
                onClicked: view.model.playPause()
            }
            ControlButton {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "forward.fill"
                size: 18
                help: view.model.nextHelp
                onClicked: view.model.next()
            }
        }
    }
}
