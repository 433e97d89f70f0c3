// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// The one text element of every view. Always plain: titles, names and clipboard texts come
// from outside, and a Text left to guess would draw their tags and fetch the pictures they
// name.
Text {
    textFormat: Text.PlainText
}
