// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/SymbolFont.h"

#include "ui/Symbols.h"

// Passes the Symbols functions on to QML, adding no state of its own.
QString SymbolFont::family() const
{
    return Symbols::fontFamily();
}

QString SymbolFont::glyph(const QString &name) const
{
    return Symbols::glyph(name);
}
