// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/OutsideText.h"

namespace OutsideText {

namespace {

// Embeddings, overrides and isolates: an override in a name would show it reversed, and
// one left open reorders whatever the view puts after it. Marks (LRM, RLM) reorder nothing
// and stay.
bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString fold(const QString &text, QChar separator)
{
    QString out;
    out.reserve(text.size());
    bool broken = false;
    for (QChar c : text) {
        if (isLineBreak(c)) {
            broken = true;
            continue;
        }
        if (c == u'\t')
            c = u' ';
        else if (c.category() == QChar::Other_Control || isDirectionControl(c))
            continue;
        if (broken) {
            // Spaces around a break belong to it.
            if (c == u' ')
                continue;
            while (out.endsWith(u' '))
                out.chop(1);
            if (!out.isEmpty())
                out += separator;
            broken = false;
        }
        out += c;
    }
    return out;
}

} // namespace

QString lines(const QString &text)
{
    return fold(text, u'\n');
}

QString oneLine(const QString &text)
{
    return fold(text, u' ');
}

} // namespace OutsideText
