// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

// Draws the named symbols ("music.note", "bolt.fill", ...) with the Material Icons font,
// through one table from symbol name to glyph.
namespace Symbols {

QString fontFamily();

// Every symbol name the table knows.
QStringList names();

// The glyph for a symbol name, or an empty text when the table has no such symbol.
QString glyph(const QString &name);

// Whether the symbol can be drawn: it is in the table and the font on this machine has it.
bool available(const QString &name);

QFont font(qreal pixelSize);

// The symbol drawn in `color`, centred in a square of `pixelSize`; a null image when it
// cannot be drawn.
QImage render(const QString &name, int pixelSize, const QColor &color);

} // namespace Symbols
