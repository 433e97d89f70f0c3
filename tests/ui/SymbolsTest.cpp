// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/Symbols.h"

#include <gtest/gtest.h>

namespace {

// Checks the symbol table against the font: each listed name must be available and leave at least
// one pixel that is not fully transparent, while an unknown name must give an empty glyph and a
// null image.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    // A null image has no rows, so it ends here too.
    return false;
}

} // namespace

TEST(SymbolsTest, EverySymbolInTheTableDrawsFromTheInstalledFont)
{
    for (const QString &name : Symbols::names()) {
        EXPECT_TRUE(Symbols::available(name)) << name.toStdString();
        EXPECT_TRUE(hasInk(Symbols::render(name, 24, Qt::white))) << name.toStdString();
    }
}

TEST(SymbolsTest, UnknownSymbolDrawsNothing)
{
    EXPECT_TRUE(Symbols::glyph("no.such.symbol").isEmpty());
    EXPECT_FALSE(Symbols::available("no.such.symbol"));
    EXPECT_TRUE(Symbols::render("no.such.symbol", 24, Qt::white).isNull());
}
