// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Lang.h"

#include <gtest/gtest.h>

// Checks that the first preferred language alone decides on Spanish, whatever its region or letter
// case, and that the process keeps its first answer.
TEST(LangTest, OnlyTheFirstPreferredLanguageDecides)
{
    const struct
    {
        QStringList preferred;
        bool spanish;
    } cases[] = {
        {{}, false},        {{"es-419"}, true}, {{"en-GB", "es"}, false}, {{"ES-mx"}, true},
        {{"ca-ES"}, false}, {{"es"}, true},     {{"en-US"}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Lang::isSpanishFor(c.preferred), c.spanish)
            << c.preferred.join(',').toStdString();
}

TEST(LangTest, SystemAnswerIsFixedForTheProcess)
{
    const bool first = Lang::isSpanish();
    // Set against the first answer, so a result that followed the variable would differ.
    qputenv("LANGUAGE", first ? "en" : "es");
    EXPECT_EQ(Lang::isSpanish(), first);
}
