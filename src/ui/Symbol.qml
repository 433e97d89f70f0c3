// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Fenlo

// A named symbol drawn in the current text colour.
PlainText {
    property string name
    property real size: 14

    text: Symbols.glyph(name)
    font.family: Symbols.family
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
