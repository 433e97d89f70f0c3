// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/FenloTab.h"
#include "notch/NotchState.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <QVariant>

// Fixes what the tabs show to the outside, from raw strings and order to icon names and titles,
// along with the state a new notch starts in. Several checks walk allCases and compare the whole
// list, so a new, missing or moved tab shows up as a difference. The titles depend on the
// translator installed on the application, which the whole process shares, so the test that
// installs one takes it out again.
TEST(FenloTabTest, RawValuesAreExactAndCaseSensitive)
{
    const struct
    {
        const char *raw;
        std::optional<FenloTab> tab;
    } cases[] = {
        {"music", FenloTab::music},     {"clipboard", FenloTab::clipboard},
        {"monitor", FenloTab::monitor}, {"Music", std::nullopt},
        {"music ", std::nullopt},       {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FenloTabs::fromRawValue(c.raw), c.tab) << c.raw;
}

TEST(FenloTabTest, CasesKeepTheirOrderAndRoundTrip)
{
    QStringList raws;
    for (FenloTab tab : FenloTabs::allCases()) {
        raws.append(FenloTabs::rawValue(tab));
        EXPECT_EQ(FenloTabs::fromRawValue(FenloTabs::rawValue(tab)), tab);
    }
    EXPECT_EQ(raws, (QStringList{"music", "files", "calendar", "notes", "clipboard", "monitor"}));
    EXPECT_EQ(FenloTabs::symbolName(FenloTab::files), "tray.full");
    EXPECT_EQ(FenloTabs::symbolName(FenloTab::monitor), "cpu");
}

TEST(FenloTabTest, TitlesInBothLanguages)
{
    const QStringList english{"Music",           "Files",     "Calendar",
                              "Notes and timer", "Clipboard", "Resource monitor"};
    const QStringList spanish{"Música",       "Archivos",
                              "Calendario",   "Notas y temporizador",
                              "Portapapeles", "Monitor de recursos"};
    // Titles are looked up on each call, so the same lambda gives Spanish while the translator is
    // installed and English before and after.
    auto titles = [] {
        QStringList list;
        for (FenloTab tab : FenloTabs::allCases())
            list.append(FenloTabs::title(tab));
        return list;
    };
    EXPECT_EQ(titles(), english);

    QTranslator translator;
    // A resource that cannot be loaded ends the test before anything is installed.
    ASSERT_TRUE(translator.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(titles(), spanish);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(titles(), english);
}

TEST(NotchStateTest, StartsCollapsedOnMusicWithTheDefaultNotch)
{
    NotchState state;
    EXPECT_FALSE(state.expanded());
    EXPECT_EQ(state.tab(), FenloTab::music);
    EXPECT_EQ(state.notchSize(), QSizeF(190, 32));
    EXPECT_EQ(NotchState::fullWidth, 660);
    EXPECT_EQ(NotchState::bodyHeight, 190);
    // Reads the constant by property name as well; an unknown name would give an invalid variant,
    // and so 0.
    EXPECT_EQ(state.property("fullWidth").toDouble(), 660);
}
