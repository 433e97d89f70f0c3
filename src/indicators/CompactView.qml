// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The collapsed panel's indicator: a slot on each side of the notch.
Item {
    id: view
    required property CompactViewModel model

    Item {
        id: left
        width: view.model.slotWidth
        height: parent.height
        Row {
            anchors.centerIn: parent
            spacing: 5
            visible: !view.model.leftIsArtwork && view.model.leftSymbol !== ""
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: view.model.leftSymbol
                size: view.model.leftSize * 1.4
                color: view.model.color
            }
            // A device's name, cut to what the slot holds.
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                width: Math.min(implicitWidth, left.width - 32)
                text: view.model.leftText
                elide: Text.ElideRight
                color: view.model.color
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        CoverView {
            anchors.centerIn: parent
            visible: view.model.leftIsArtwork
            width: 20
            height: 20
            radius: 5
            image: view.model.artwork
        }
    }

    Item {
        width: view.model.slotWidth
        height: parent.height
        anchors.right: parent.right
        PlainText {
            anchors.centerIn: parent
            visible: view.model.rightText !== ""
            width: Math.min(implicitWidth, parent.width - 8)
            elide: Text.ElideRight
            text: view.model.rightText
            color: view.model.rightColor
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Waveform {
            anchors.centerIn: parent
            visible: view.model.rightSymbol === "waveform"
            animating: view.model.animateWave
            color: view.model.color
        }
        // A microphone or a camera in use: a dot of its colour each.
        Row {
            anchors.centerIn: parent
            spacing: 5
            Rectangle {
                visible: view.model.microphoneDot
                width: 8
                height: 8
                radius: 4
                color: view.model.microphoneColor
            }
            Rectangle {
                visible: view.model.cameraDot
                width: 8
                height: 8
                radius: 4
                color: view.model.cameraColor
            }
        }
    }
}
