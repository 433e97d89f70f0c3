// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// A short text of digits whose every digit takes the width of the widest one, so that a
// running time does not jiggle in fonts with proportional figures.
Row {
    id: tabular
    property string text
    property color color: "white"
    property real pixelSize: 12
    property int weight: Font.Normal

    FontMetrics {
        id: metrics
        font.pixelSize: tabular.pixelSize
        font.weight: tabular.weight
    }
    readonly property real digitWidth: Math.max(
        metrics.advanceWidth("0"), metrics.advanceWidth("1"), metrics.advanceWidth("2"),
        metrics.advanceWidth("3"), metrics.advanceWidth("4"), metrics.advanceWidth("5"),
        metrics.advanceWidth("6"), metrics.advanceWidth("7"), metrics.advanceWidth("8"),
        metrics.advanceWidth("9"))

    Repeater {
        model: tabular.text.split("")
        delegate: PlainText {
            required property string modelData
            text: modelData
            width: modelData >= "0" && modelData <= "9" ? tabular.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            color: tabular.color
            font.pixelSize: tabular.pixelSize
            font.weight: tabular.weight
        }
    }
}
