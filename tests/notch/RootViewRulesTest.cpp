// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppSettings.h"
#include "notch/ExpandedViewModel.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchShape.h"
#include "notch/NotchState.h"
#include "notch/Spring.h"
#include "shelf/CountdownTimer.h"
#include "shelf/FileTray.h"
#include "support/Fakes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

// Checks the rules behind the notch: which activity the closed body shows, its size and outline,
// the spring that moves it, what a drop does, and what the tab bar and status text say. The rule
// functions are called directly with plain values, while the model tests change NotchState or
// AppSettings and then read the model built on them. Those models take the state and settings by
// constructor, so both are declared first and outlive them. Settings live in an ini file inside a
// temporary directory, which keeps the tests off the user's own. Drops finish later, through the
// event loop, so their results are read after a wait.
TEST(RootViewRulesTest, ActivityFirstMatchWins)
{
    const struct
    {
        // Rows fill this by position, so a change in member order silently changes what they ask.
        // Charging needs both the second and third values: with both true it wins, and with either
        // one false the row falls through to media, which in turn needs the fourth and fifth.
        ActivityInputs in;
        CompactActivity activity;
    } cases[] = {
        {{}, CompactActivity::none},
        {{HUDKind::volume, true, true, true, true}, CompactActivity::volume},
        {{HUDKind::brightness, true, true, true, true}, CompactActivity::brightness},
        {{std::nullopt, true, true, true, true}, CompactActivity::charging},
        {{std::nullopt, false, true, true, true}, CompactActivity::media},
        {{std::nullopt, true, false, true, true}, CompactActivity::media},
        {{std::nullopt, true, false, false, true}, CompactActivity::none},
        {{std::nullopt, true, false, true, false}, CompactActivity::none},
        // A microphone or camera in use outranks the music, not the charge notice or a HUD.
        {{std::nullopt, true, false, true, true, true, false}, CompactActivity::privacy},
        {{std::nullopt, true, false, true, true, false, true}, CompactActivity::privacy},
        {{std::nullopt, true, false, false, false, true, true}, CompactActivity::privacy},
        {{std::nullopt, true, true, true, true, true, true}, CompactActivity::charging},
        {{HUDKind::volume, true, false, true, true, true, false}, CompactActivity::volume},
        // Hidden over a full-screen window, every activity waits.
        {{HUDKind::volume, true, true, true, true, true, true, true, true}, CompactActivity::none},
        {{std::nullopt, true, true, true, true, false, false, false, true}, CompactActivity::none},
        {{std::nullopt, true, false, true, true, true, false, false, true}, CompactActivity::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RootViewRules::activity(c.in), c.activity);
}

TEST(RootViewRulesTest, BodySizeFollowsOpennessAndActivity)
{
    // A volume change widens the closed body by 104 points, 190 to 294, and leaves the height at
    // 32. Once open, the size no longer comes from the notch or the activity.
    const QSizeF notch(190, 32);
    EXPECT_EQ(RootViewRules::currentSize(false, notch, CompactActivity::none), notch);
    EXPECT_EQ(RootViewRules::currentSize(false, notch, CompactActivity::volume), QSizeF(294, 32));
    EXPECT_EQ(RootViewRules::currentSize(true, notch, CompactActivity::media), QSizeF(660, 222));
}

TEST(RootViewRulesTest, DropsTakeLocalFilesOnlyAndTurnToTheShelf)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    // The three null arguments show that accepting and announcing drops needs none of those
    // collaborators.
    NotchRootModel model(state, settings, nullptr, nullptr, nullptr);

    const QUrl file = QUrl::fromLocalFile("/tmp/a.txt");
    const QUrl link("https://example.org/");
    EXPECT_TRUE(model.acceptsDrop({file}));
    // One local file is enough to accept a mixed drop; the link is filtered out later, in
    // dropFiles.
    EXPECT_TRUE(model.acceptsDrop({link, file}));
    EXPECT_FALSE(model.acceptsDrop({link}));
    EXPECT_FALSE(model.acceptsDrop({}));

    QSignalSpy dropped(&model, &NotchRootModel::filesDropped);
    // The files tab is hidden before the drop, to show that the tab still turns to it.
    settings.setHiddenTabs({"files"});
    model.dropFiles({link, file});
    EXPECT_EQ(state.tab(), FenloTab::files) << "the tab turns at once";
    // wait() counts emissions made after it starts, so this also requires the signal to come after
    // dropFiles has returned.
    ASSERT_TRUE(dropped.wait(5000));
    EXPECT_EQ(dropped[0][0].value<QList<QUrl>>(), QList<QUrl>{file});
    EXPECT_EQ(model.cornerRadius(), 10);
    state.setExpanded(true);
    EXPECT_EQ(model.cornerRadius(), 24);
}

TEST(RootViewRulesTest, TheMenuShownInsideIsAnnouncedOnlyWhenItChanges)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    NotchRootModel model(state, settings, nullptr, nullptr, nullptr);
    QSignalSpy menuChanges(&model, &NotchRootModel::panelMenuChanged);
    MenuModel menu;
    model.setPanelMenu(&menu);
    // Setting the same menu again must stay silent. The two signals counted below are null to menu
    // and menu to null.
    model.setPanelMenu(&menu);
    EXPECT_EQ(model.panelMenu(), &menu);
    model.setPanelMenu(nullptr);
    EXPECT_EQ(model.panelMenu(), nullptr);
    EXPECT_EQ(menuChanges.count(), 2);
}

TEST(RootViewRulesTest, DroppedFilesReachTheTrayInTheDropsOrder)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    FileTray tray(store);
    NotchRootModel model(state, settings, nullptr, nullptr, nullptr, &tray);
    QList<QUrl> files;
    // The names are out of alphabetical order, so a tray that sorted its items would fail the
    // comparison.
    for (const char *name : {"c.txt", "a.txt", "b.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        files.append(QUrl::fromLocalFile(file.fileName()));
    }
    QSignalSpy dropped(&model, &NotchRootModel::filesDropped);
    model.dropFiles({files[0], QUrl("https://example.org/"), files[1], files[2]});
    ASSERT_TRUE(dropped.wait(5000));
    EXPECT_EQ(tray.items(), files);
    // Dropping one again leaves the shelf as it was.
    model.dropFiles({files[1]});
    // The signal comes even when the drop adds nothing new, so it can be waited for here too.
    ASSERT_TRUE(dropped.wait(5000));
    EXPECT_EQ(tray.items(), files);

    // Drops made one after another reach the shelf in that order.
    QList<QUrl> more;
    for (const char *name : {"e.txt", "d.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        more.append(QUrl::fromLocalFile(file.fileName()));
    }
    // Start the count from zero, so that reaching 2 below means both new drops have finished.
    dropped.clear();
    model.dropFiles({more[0]});
    // files[0] is already on the shelf: it must be neither added twice nor moved behind the new
    // file.
    model.dropFiles({more[1], files[0]});
    ASSERT_TRUE(waitUntil([&] { return dropped.count() == 2; }));
    EXPECT_EQ(tray.items(), files + more);
}

TEST(SpringTest, SettlesWithASmallOvershootAndIgnoresFrameTiming)
{
    const Spring spring;
    Spring::State state{190, 0};
    double peak = state.value;
    double t = 0;
    // The limit of 2 seconds ends the loop if the spring never settles; the check on t then fails
    // instead of the test hanging.
    while (!Spring::settled(state, 660) && t < 2) {
        state = spring.step(state, 660, 1.0 / 60);
        peak = std::max(peak, state.value);
        t += 1.0 / 60;
    }
    EXPECT_LT(t, 0.6);
    EXPECT_GT(peak, 660);
    // The travel is 660 - 190 = 470, and 2% of it is 9.4, so the peak must stay under 669.4.
    EXPECT_LT(peak, 660 + 470 * 0.02);

    const auto once = spring.step({190, 0}, 660, 0.2);
    // Two steps of 0.1 must land where one of 0.2 does, in velocity as well as value, so the
    // motion does not depend on the frame rate.
    const auto twice = spring.step(spring.step({190, 0}, 660, 0.1), 660, 0.1);
    EXPECT_NEAR(once.value, twice.value, 1e-9);
    EXPECT_NEAR(once.velocity, twice.velocity, 1e-9);
}

TEST(NotchShapeTest, SquareTopAndRoundedBottomCorners)
{
    const QPainterPath body = NotchShape::path({190, 32}, 10);
    EXPECT_EQ(body.boundingRect(), QRectF(0, 0, 190, 32));
    EXPECT_TRUE(body.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(body.contains(QPointF(189.5, 0.5)));
    // The bottom left corner's circle is centred at (10, 22) with radius 10. This point is 9 away
    // on both axes, about 12.7 in all, so it falls outside.
    EXPECT_FALSE(body.contains(QPointF(1, 31)));
    EXPECT_FALSE(body.contains(QPointF(189, 31)));
    EXPECT_TRUE(body.contains(QPointF(95, 31.5)));
    // A body smaller than its corners still closes into a shape.
    EXPECT_EQ(NotchShape::path({10, 4}, 24).boundingRect(), QRectF(0, 0, 10, 4));
    EXPECT_TRUE(NotchShape::path({0, 0}, 10).isEmpty());
}

TEST(ExpandedViewRulesTest, DateFollowsTheLocale)
{
    const QDate date(2026, 12, 16);
    EXPECT_EQ(ExpandedViewRules::statusDate(date, QLocale("en_US")), "Wed, Dec 16");
    EXPECT_EQ(ExpandedViewRules::statusDate(date, QLocale("en_GB")), "Wed 16 Dec");
    EXPECT_EQ(ExpandedViewRules::statusDate(date, QLocale("es_ES")),
              QString::fromUtf8("mié, 16 dic"));
}

TEST(ExpandedViewRulesTest, TabBarShowsVisibleTabsAndHighlightsTheShownOne)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    ExpandedViewModel model(state, settings);

    // Writes the tabs as ids in display order, with a star on the highlighted one, so one
    // comparison covers visibility, order and highlight.
    auto ids = [&] {
        QStringList list;
        for (const QVariant &tab : model.tabs())
            list.append(tab.toMap().value("id").toString() +
                        (tab.toMap().value("active").toBool() ? "*" : ""));
        return list;
    };
    EXPECT_EQ(ids(), (QStringList{"music*", "files", "calendar", "notes", "clipboard", "monitor"}));
    const QVariantMap music = model.tabs().first().toMap();
    EXPECT_EQ(music.value("foregroundOpacity").toDouble(), 1.0);
    EXPECT_EQ(music.value("capsuleOpacity").toDouble(), 0.18);
    EXPECT_EQ(model.tabs().last().toMap().value("foregroundOpacity").toDouble(), 0.55);
    EXPECT_EQ(model.tabs().last().toMap().value("capsuleOpacity").toDouble(), 0.0);
    EXPECT_EQ(model.tabs().last().toMap().value("title").toString(), "Resource monitor");

    state.setTab(FenloTab::monitor);
    settings.setHiddenTabs({"notes", "monitor"});
    EXPECT_EQ(ids(), (QStringList{"music*", "files", "calendar", "clipboard"}));
    EXPECT_EQ(model.activeTabId(), "music");
    // Hiding the selected tab changes what is shown, not what is stored: the view falls back to
    // music while the state keeps monitor.
    EXPECT_EQ(state.tab(), FenloTab::monitor);

    model.selectTab("calendar");
    EXPECT_EQ(state.tab(), FenloTab::calendar);
    // An unknown id leaves the selection alone.
    model.selectTab("weather");
    EXPECT_EQ(state.tab(), FenloTab::calendar);

    // With all tabs hidden, music still shows, so the bar is never empty.
    settings.setHiddenTabs({"music", "files", "calendar", "notes", "clipboard", "monitor"});
    EXPECT_EQ(ids(), QStringList{"music*"});
}

TEST(ExpandedViewRulesTest, DateIsReadWhenThePanelOpens)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    ExpandedViewModel model(state, settings);
    QDate today(2026, 12, 16);
    // The lambda captures today by reference, so the later change reaches the model as soon as it
    // asks for the date again.
    model.setCalendar([&] { return today; }, QLocale("en_GB"));
    EXPECT_EQ(model.statusText(), "Wed 16 Dec");
    today = today.addDays(1);
    // Still the old date: the text is kept until the panel opens, not worked out on each read.
    EXPECT_EQ(model.statusText(), "Wed 16 Dec");
    state.setExpanded(true);
    EXPECT_EQ(model.statusText(), "Thu 17 Dec");
}

TEST(ExpandedViewRulesTest, RunningCountdownTakesTheDatesPlaceUntilItStops)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    CountdownTimer countdown(timers, clock, sound);
    ExpandedViewModel model(state, settings, nullptr, nullptr, &countdown);
    model.setCalendar([] { return QDate(2026, 12, 16); }, QLocale("en_GB"));
    QSignalSpy changed(&model, &ExpandedViewModel::statusChanged);

    const auto status = [&] {
        return model.statusSymbol() + "|" + model.statusText() + "|" +
               (model.statusIsCountdown() ? "countdown" : "date");
    };
    EXPECT_EQ(status(), "|Wed 16 Dec|date");
    countdown.setRemaining(2);
    EXPECT_EQ(changed.size(), 0) << "a stopped countdown does not show";
    countdown.startTicking();
    EXPECT_EQ(status(), "timer|00:02|countdown");
    // Move the clock before firing the timers, so that the tick finds a second gone: 2 - 1 leaves
    // 00:01.
    clock.t += 1;
    timers.fire();
    EXPECT_EQ(status(), "timer|00:01|countdown");
    clock.t += 1;
    timers.fire();
    // The second tick reaches zero and the countdown stops, which brings the date back without the
    // panel being reopened.
    EXPECT_EQ(status(), "|Wed 16 Dec|date");
    // Start, tick and stop each change the status. The count is a minimum, so extra signals are
    // allowed.
    EXPECT_GE(changed.size(), 3);
}
