// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/Symbols.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPainter>
#include <QRawFont>

namespace {

// Symbol name → Material Icons code point. Add a row when a view needs a new symbol.
const QHash<QString, char32_t> &table()
{
    // Built on the first call and shared by later ones, so the functions below need no set-up
    // step. Two names may share a code point, as both tray symbols do with 0xe168, so a glyph
    // cannot be traced back to one name.
    static const QHash<QString, char32_t> symbols = {
        {QStringLiteral("rectangle.topthird.inset.filled"), 0xe069}, // web_asset
        {QStringLiteral("music.note"), 0xe405},                      // music_note
        {QStringLiteral("tray.full"), 0xe168},                       // move_to_inbox
        {QStringLiteral("tray.and.arrow.down"), 0xe168},             // move_to_inbox
        {QStringLiteral("calendar"), 0xe935},                        // calendar_today
        {QStringLiteral("calendar.badge.exclamationmark"), 0xe615},  // event_busy
        {QStringLiteral("note.text"), 0xe873},                       // description
        {QStringLiteral("doc.on.clipboard"), 0xe14f},                // content_paste
        {QStringLiteral("doc.on.doc"), 0xe14d},                      // content_copy
        {QStringLiteral("cpu"), 0xe322},                             // memory
        {QStringLiteral("backward.fill"), 0xe045},                   // skip_previous
        {QStringLiteral("forward.fill"), 0xe044},                    // skip_next
        {QStringLiteral("play.fill"), 0xe037},                       // play_arrow
        {QStringLiteral("pause.fill"), 0xe034},                      // pause
        {QStringLiteral("bolt.fill"), 0xea0b},                       // bolt
        {QStringLiteral("battery.100"), 0xe1a4},                     // battery_full
        {QStringLiteral("speaker.wave.2.fill"), 0xe050},             // volume_up
        {QStringLiteral("speaker.slash.fill"), 0xe04f},              // volume_off
        {QStringLiteral("sun.max.fill"), 0xe518},                    // light_mode
        {QStringLiteral("waveform"), 0xe1b8},                        // graphic_eq
        {QStringLiteral("timer"), 0xe425},                           // timer
        {QStringLiteral("gearshape"), 0xe8b8},                       // settings
        {QStringLiteral("xmark.circle.fill"), 0xe5c9},               // cancel
        {QStringLiteral("chevron.left"), 0xe5cb},                    // chevron_left
        {QStringLiteral("chevron.right"), 0xe5cc},                   // chevron_right
        {QStringLiteral("mic.fill"), 0xe029},                        // mic
        {QStringLiteral("video.fill"), 0xe04b},                      // videocam
        {QStringLiteral("headphones"), 0xe310},                      // headset
        {QStringLiteral("hifispeaker.fill"), 0xe32d},                // speaker
        {QStringLiteral("computermouse.fill"), 0xe323},              // mouse
        {QStringLiteral("keyboard.fill"), 0xe312},                   // keyboard
        {QStringLiteral("iphone"), 0xe32c},                          // smartphone
        {QStringLiteral("bluetooth"), 0xe1a7},                       // bluetooth
    };
    return symbols;
}

} // namespace

namespace Symbols {

// Must equal the family name the installed font reports, because available() compares the two as
// text.
QString fontFamily()
{
    return QStringLiteral("Material Icons");
}

// The order is that of a QHash, so it is arbitrary and can differ between runs; sort the list
// where order matters.
QStringList names()
{
    return table().keys();
}

QString glyph(const QString &name)
{
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return {};
    // fromUcs4() takes a pointer and a length, hence the named variable. The 1 counts code points,
    // not UTF-16 units: "play.fill" gives the single character 0xe037, while a code point above
    // 0xffff would come out as two.
    const char32_t codePoint = it.value();
    return QString::fromUcs4(&codePoint, 1);
}

QFont font(qreal pixelSize)
{
    QFont f(fontFamily());
    // Qt wants a whole pixel size above zero: 15.6 becomes 16, while 0.3 rounds to 0 and is raised
    // to 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    // Keeps Qt from borrowing a missing glyph from another font, which would put a foreign picture
    // in its place.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

bool available(const QString &name)
{
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return false;
    const QFont f = font(16);
    // Without the font installed Qt would substitute another family and draw a wrong glyph.
    if (QFontInfo(f).family() != fontFamily())
        return false;
    // The right family is not enough, since a copy of the font may lack this code point.
    return QRawFont::fromFont(f).supportsCharacter(it.value());
}

QImage render(const QString &name, int pixelSize, const QColor &color)
{
    // Checked before painting, so an unknown name, a missing font or a size of zero or less gives
    // a null image and not an empty square.
    if (pixelSize <= 0 || !available(name))
        return {};
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels; without this, leftover memory would show
    // around the glyph.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(image.rect(), Qt::AlignCenter, glyph(name));
    return image;
}

} // namespace Symbols
