// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// The collapsed panel's indicator: a slot on each side of the notch.
Item {
    id: view
    required property CompactViewModel model

    Item {
        id: left
        width: 52
        height: parent.height
        Symbol {
            anchors.centerIn: parent
            visible: !view.model.leftIsArtwork && view.model.leftSymbol !== ""
            name: view.model.leftSymbol
            size: view.model.leftSize * 1.4
            color: view.model.color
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
        width: 52
        height: parent.height
        anchors.right: parent.right
        PlainText {
            anchors.centerIn: parent
            visible: view.model.rightText !== ""
            text: view.model.rightText
            color: view.model.color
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
