// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchController.h"

#include "app/AppSettings.h"
#include "calendar/CalendarService.h"
#include "indicators/BatteryService.h"
#include "indicators/HUDService.h"
#include "monitor/ResourceMonitor.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchState.h"
#include "shelf/ClipboardService.h"
#include "shelf/CountdownTimer.h"
#include "shelf/QuickNote.h"
#include "support/Fakes.h"
#include "support/Wait.h"
#include "ui/MenuModel.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

// A 1280-wide screen whose panels reserve 24 points: the notch is (545, 0, 190, 24) and the
// panel (310, 0, 660, 214).
class NotchControllerTest : public ::testing::Test
{
protected:
    // Also used to start over inside a table test.
    void SetUp() override
    {
        // The old controller goes first, while the fakes it was built on still exist. The settings
        // store is not renewed, so what one row of a table test writes to it is still there for
        // the next.
        controller.reset();
        fakes = std::make_unique<FakePlatform>();
        // The usable area starts 24 points down, which gives the notch its height. Both shapes are
        // centred: (1280 - 190) / 2 = 545 and (1280 - 660) / 2 = 310.
        fakes->screens->list = {{QRectF(0, 0, 1280, 800), QRectF(0, 24, 1280, 776)}};
        controller = std::make_unique<NotchController>(store, fakes->take());
    }

    void startWithDelay(double delay)
    {
        // The delay is set before the start, so it already holds for the first heartbeat.
        controller->settings().setOpenDelay(delay);
        controller->start();
    }

    // Runs `count` heartbeats with the pointer at `at`.
    void ticks(int count, QPointF at, bool down = false)
    {
        // Position and button stay the same for all the ticks of one call. A call that leaves out
        // `down` therefore also releases a button held by the call before.
        fakes->pointer->at = at;
        fakes->pointer->down = down;
        for (int i = 0; i < count; ++i)
            fakes->timers->fire();
    }

    // Returns the number of the tick that opened the panel, counted from 1, or -1 if it is still
    // closed after `limit` ticks. It stops right at the opening, and leaves the button as the last
    // ticks call set it.
    int ticksUntilOpen(QPointF at, int limit = 20)
    {
        fakes->pointer->at = at;
        for (int i = 1; i <= limit; ++i) {
            fakes->timers->fire();
            if (controller->state().expanded())
                return i;
        }
        return -1;
    }

    bool expanded() const { return controller->state().expanded(); }

    static constexpr QPointF onNotch{640, 10};
    // Far below the open panel's bottom edge at 214 and the margin around it, so it counts as away
    // whether the panel is open or closed.
    static constexpr QPointF farAway{640, 600};

    // Members are destroyed from the last to the first, so the controller goes before the fakes
    // and the store it uses, and the directory outlives the settings file in it.
    QTemporaryDir dir;
    QSettings store{dir.filePath("fenlo.ini"), QSettings::IniFormat};
    std::unique_ptr<FakePlatform> fakes;
    std::unique_ptr<NotchController> controller;
};

} // namespace

TEST_F(NotchControllerTest, StartPlacesAndShowsThePanelThenPolls)
{
    EXPECT_EQ(fakes->panel, nullptr);
    controller->start();
    ASSERT_NE(fakes->panel, nullptr);
    EXPECT_TRUE(fakes->panel->shown);
    // The panel window has its full 660 by 214 even while the notch is collapsed, so it must let
    // the pointer through to what lies beneath.
    EXPECT_TRUE(fakes->panel->ignoresMouse);
    EXPECT_EQ(fakes->panel->currentFrame, QRectF(310, 0, 660, 214));
    EXPECT_EQ(controller->state().notchSize(), QSizeF(190, 24));
    EXPECT_EQ(controller->collapsedRect(), QRectF(545, 0, 190, 24));
    // One timer, firing every 0.1 s, drives it all; the tests below turn seconds into ticks at ten
    // to the second.
    EXPECT_EQ(fakes->timers->created, 1);
    EXPECT_DOUBLE_EQ(fakes->timers->lastInterval, 0.1);
    EXPECT_DOUBLE_EQ(fakes->timers->lastTolerance, 0.02);
}

// A pointer port that is told of the pointer by the desktop watches just the area that matters.
TEST_F(NotchControllerTest, ThePointerPortIsToldWhichAreaMatters)
{
    startWithDelay(0);
    // The notch grown by 6 points on each side: 545 - 6 = 539, 190 + 12 = 202, 24 + 12 = 36. The
    // flag tells whether the panel is open.
    const std::pair<QRectF, bool> notch{QRectF(539, -6, 202, 36), false};
    // The panel grown by its wider margin of 14 points: 310 - 14 = 296, 660 + 28 = 688, 214 + 28 =
    // 242.
    const std::pair<QRectF, bool> open{QRectF(296, -14, 688, 242), true};
    ASSERT_FALSE(fakes->pointer->watched.isEmpty());
    EXPECT_EQ(fakes->pointer->watched.last(), notch);
    ticks(1, onNotch);
    ASSERT_TRUE(expanded());
    EXPECT_EQ(fakes->pointer->watched.last(), open);
    ticks(4, farAway);
    ASSERT_FALSE(expanded());
    EXPECT_EQ(fakes->pointer->watched.last(), notch);
}

// Where the desktop's clock sits under the notch it moves aside, as the setting says, and goes
// back when Fenlo stops.
TEST_F(NotchControllerTest, TheTopBarsClockFollowsTheSetting)
{
    controller->start();
    EXPECT_EQ(fakes->topBar->asides, QList<bool>{true});
    EXPECT_TRUE(controller->canMoveClock());
    // Each turn of the setting reaches the top bar at once, and stopping adds a last false
    // although the setting is still on.
    controller->settings().setClockAside(false);
    controller->settings().setClockAside(true);
    controller->stop();
    EXPECT_EQ(fakes->topBar->asides, (QList<bool>{true, false, true, false}));
}

TEST_F(NotchControllerTest, ScreenChangesMoveThePanelAndNoScreenLeavesItAlone)
{
    controller->start();
    // A screen left of the origin with a 30-point bar. Its centre is at -960, so the panel starts
    // at -960 - 330 = -1290 and the notch at -960 - 95 = -1055; the panel's height grows with the
    // bar, from 214 to 220.
    fakes->screens->list = {{QRectF(-1920, 0, 1920, 1080), QRectF(-1920, 30, 1920, 1050)}};
    fakes->screens->change();
    EXPECT_EQ(fakes->panel->currentFrame, QRectF(-1290, 0, 660, 220));
    EXPECT_EQ(controller->state().notchSize(), QSizeF(190, 30));

    // With no screen there is nothing to place the panel on, so the last layout is kept, not
    // replaced by an empty one.
    fakes->screens->list.clear();
    fakes->screens->change();
    EXPECT_EQ(fakes->panel->currentFrame, QRectF(-1290, 0, 660, 220));
    EXPECT_EQ(controller->collapsedRect(), QRectF(-1055, 0, 190, 30));
}

TEST_F(NotchControllerTest, OpenDelayIsCountedInTicks)
{
    const struct
    {
        double delay;
        int tick;
    } cases[] = {{0, 1}, {0.2, 2}, {0.5, 5}, {0.3, 3}, {-1, 1}};
    for (const auto &c : cases) {
        // The panel is open at the end of each row, so the next one needs a fresh controller.
        SetUp();
        startWithDelay(c.delay);
        EXPECT_EQ(ticksUntilOpen(onNotch), c.tick) << c.delay;
        EXPECT_FALSE(fakes->panel->ignoresMouse);
    }
}

TEST_F(NotchControllerTest, NotchZoneReachesSixPointsAroundTheNotch)
{
    // The notch spans 545 to 735 across and ends at 24 below. Points 5 outside an edge open the
    // panel and points 7 outside do not; with no delay a single tick decides.
    const struct
    {
        QPointF at;
        bool opens;
    } cases[] = {
        {{545 - 5, 10}, true},  {{735 + 5, 10}, true},  {{640, 24 + 5}, true},
        {{545 - 7, 10}, false}, {{735 + 7, 10}, false}, {{640, 24 + 7}, false},
    };
    for (const auto &c : cases) {
        SetUp();
        startWithDelay(0);
        ticks(1, c.at);
        EXPECT_EQ(expanded(), c.opens) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(NotchControllerTest, LeavingTheZoneRestartsTheCount)
{
    startWithDelay(0.5);
    // The delay is five ticks. Eight are spent on the notch before the check, but the one away
    // between them means that just the last four count.
    ticks(4, onNotch);
    ticks(1, farAway);
    ticks(4, onNotch);
    EXPECT_FALSE(expanded());
    ticks(1, onNotch);
    EXPECT_TRUE(expanded());
}

TEST_F(NotchControllerTest, OpenPanelClosesOnTheFourthTickAwayBeyondFourteenPoints)
{
    startWithDelay(0);
    ticks(1, onNotch);
    ASSERT_TRUE(expanded());

    // 13 points outside the side edges at 310 and 970 is still within the margin, so even ten
    // ticks there start no away count.
    ticks(10, {310 - 13, 100});
    ticks(10, {970 + 13, 100});
    EXPECT_TRUE(expanded());

    ticks(3, {310 - 15, 100});
    EXPECT_TRUE(expanded());
    // One tick back inside sets the away count to zero. The three ticks that follow would
    // otherwise make six.
    ticks(1, {640, 100});
    ticks(3, {970 + 15, 100});
    EXPECT_TRUE(expanded()) << "coming back resets the count";
    ticks(1, {970 + 15, 100});
    EXPECT_FALSE(expanded());
    // Closed, the panel lets the pointer through again and gives up the keyboard focus, once.
    EXPECT_TRUE(fakes->panel->ignoresMouse);
    EXPECT_EQ(fakes->panel->focusCleared, 1);
}

TEST_F(NotchControllerTest, HeldButtonKeepsThePanelOpenUntilReleased)
{
    startWithDelay(0);
    ticks(1, onNotch);
    // Twenty ticks away would close the panel five times over; with the button held none of them
    // counts.
    ticks(20, farAway, true);
    EXPECT_TRUE(expanded());
    // The release starts the away count from zero, so it again takes three ticks that keep the
    // panel and a fourth that closes it.
    ticks(3, farAway);
    EXPECT_TRUE(expanded());
    ticks(1, farAway);
    EXPECT_FALSE(expanded());
}

TEST_F(NotchControllerTest, AMenuOfThePanelsOwnKeepsItOpenUntilItCloses)
{
    startWithDelay(0);
    ticks(1, onNotch);
    // The held state acts like a held button: ticks away are not counted while it lasts, and the
    // full four are needed afterwards.
    controller->state().setHeldOpen(true);
    ticks(20, farAway);
    EXPECT_TRUE(expanded());
    controller->state().setHeldOpen(false);
    ticks(3, farAway);
    EXPECT_TRUE(expanded()) << "the away count started while the menu was open";
    ticks(1, farAway);
    EXPECT_FALSE(expanded());
}

// A second start shows the panel: three seconds with the pointer away, or as long as it rests
// on the panel.
TEST_F(NotchControllerTest, ASecondStartShowsThePanelForAMoment)
{
    // Before the start there is no panel to open, so the call must pass without effect and without
    // being remembered.
    controller->present();
    EXPECT_FALSE(expanded()) << "before start";
    startWithDelay(0.5);
    controller->present();
    EXPECT_TRUE(expanded());
    // The away count begins when the presenting time is over: three more ticks still keep the
    // panel and the fourth closes it.
    ticks(NotchController::presentTicks + 3, farAway);
    EXPECT_TRUE(expanded());
    ticks(1, farAway);
    EXPECT_FALSE(expanded());

    controller->present();
    // The pointer is inside the panel, so the end of the presenting time closes nothing. From then
    // on the usual rule of four ticks away holds.
    ticks(NotchController::presentTicks + 20, {640, 100});
    EXPECT_TRUE(expanded()) << "closed under the resting pointer";
    ticks(4, farAway);
    EXPECT_FALSE(expanded());
}

TEST_F(NotchControllerTest, AMenuFloatsWhereTheTraySaysElseAtThePointer)
{
    startWithDelay(0.5);
    fakes->panel->floatsMenus = true;
    MenuModel menu;
    menu.setEntries({{"One", {}}});
    fakes->pointer->at = {700, 400};
    // A point on a screen is used as given. Without one, or with one that lies on no screen such
    // as (5000, -20), the menu goes to the pointer at (700, 400).
    const struct
    {
        std::optional<QPointF> at;
        QPointF shown;
    } cases[] = {
        {QPointF(1200, 790), QPointF(1200, 790)},
        {std::nullopt, QPointF(700, 400)},
        {QPointF(5000, -20), QPointF(700, 400)},
    };
    for (const auto &c : cases) {
        controller->showMenu(menu, c.at);
        EXPECT_EQ(fakes->panel->menuAt, c.shown);
        EXPECT_TRUE(menu.isOpen());
        EXPECT_EQ(controller->panelMenu(), nullptr);
        // Each row must start with the menu closed, or isOpen would be true from the row before.
        menu.close();
    }
    EXPECT_TRUE(fakes->panel->ignoresMouse) << "a floating menu leaves the panel as it was";
    EXPECT_EQ(fakes->panel->focusTaken, 0);
}

TEST_F(NotchControllerTest, WhereNoMenuFloatsThePanelDrawsItAndTakesPointerAndKeysMeanwhile)
{
    startWithDelay(0.5);
    MenuModel menu;
    menu.setEntries({{"One", {}}});
    controller->showMenu(menu, QPointF(1200, 790));
    EXPECT_EQ(controller->panelMenu(), &menu);
    EXPECT_TRUE(menu.isOpen());
    // The panel stays collapsed here, yet it has to take pointer and keys, as the menu is drawn in
    // its window.
    EXPECT_FALSE(fakes->panel->ignoresMouse);
    EXPECT_EQ(fakes->panel->focusTaken, 1);

    // The pointer on its way to the menu passes the notch: the panel stays closed.
    ticks(20, onNotch);
    EXPECT_FALSE(expanded());

    // Closing hands back everything the menu took: the panel's menu is gone, the pointer passes
    // through again and the focus is cleared.
    menu.close();
    EXPECT_EQ(controller->panelMenu(), nullptr);
    EXPECT_TRUE(fakes->panel->ignoresMouse);
    EXPECT_EQ(fakes->panel->focusCleared, 1);
    // 0.5 s is five ticks. The twenty spent on the notch under the open menu count for nothing, or
    // the panel would open on the first.
    EXPECT_EQ(ticksUntilOpen(onNotch), 5) << "the rest on the notch counts from the close";
}

TEST_F(NotchControllerTest, AMenuOverTheOpenPanelKeepsItOpenUntilItCloses)
{
    startWithDelay(0);
    ticks(1, onNotch);
    ASSERT_TRUE(expanded());
    MenuModel menu;
    menu.setEntries({{"One", {}}});
    controller->showMenu(menu);
    ticks(20, farAway);
    EXPECT_TRUE(expanded());
    // Choosing an entry closes the menu as well, and the away count starts there: three ticks keep
    // the panel and the fourth closes it.
    menu.activate(0);
    EXPECT_FALSE(fakes->panel->ignoresMouse) << "the open panel goes on taking the pointer";
    ticks(3, farAway);
    EXPECT_TRUE(expanded());
    ticks(1, farAway);
    EXPECT_FALSE(expanded());
}

TEST_F(NotchControllerTest, NoMenuBeforeStart)
{
    MenuModel menu;
    menu.setEntries({{"One", {}}});
    // The panel does not exist yet, so nothing could draw the menu; it must stay closed and not be
    // left open unseen.
    controller->showMenu(menu);
    EXPECT_FALSE(menu.isOpen());
}

TEST_F(NotchControllerTest, DragArrivingFromElsewhereOpensOnFilesAtOnce)
{
    startWithDelay(0.5);
    // The button has to be seen down outside the notch first. That is what tells a drag brought
    // here from a press on the notch itself.
    ticks(1, farAway, true);
    // One tick is enough although the delay asks for five, since someone carrying a file is not
    // made to wait.
    ticks(1, onNotch, true);
    EXPECT_TRUE(expanded());
    EXPECT_EQ(controller->state().tab(), FenloTab::files);
}

TEST_F(NotchControllerTest, PressingOnTheNotchKeepsTheDelayAndTheTab)
{
    startWithDelay(0.5);
    controller->state().setTab(FenloTab::notes);
    // The button is up on the last tick before the notch, so the press begins on the notch and is
    // no drag: the five ticks apply and the chosen tab stays.
    ticks(1, farAway);
    ticks(4, onNotch, true);
    EXPECT_FALSE(expanded());
    ticks(1, onNotch, true);
    EXPECT_TRUE(expanded());
    EXPECT_EQ(controller->state().tab(), FenloTab::notes);
}

TEST_F(NotchControllerTest, HapticTapOnOpenOnlyWhenWanted)
{
    startWithDelay(0);
    ticks(1, onNotch);
    EXPECT_EQ(fakes->haptics->taps, 1);

    // A new controller and new fakes, so the tap counter starts at zero again.
    SetUp();
    controller->settings().setHaptics(false);
    startWithDelay(0);
    ticks(1, onNotch);
    EXPECT_TRUE(expanded());
    EXPECT_EQ(fakes->haptics->taps, 0);
}

TEST_F(NotchControllerTest, SleepStopsTheHeartbeatAndWakeRestartsOnlyOne)
{
    controller->start();
    ticks(2, farAway);
    EXPECT_EQ(controller->tickCount(), 2);

    fakes->displaySleep->sleep();
    EXPECT_FALSE(controller->isPolling());
    EXPECT_TRUE(fakes->timers->alive.empty());

    // A second wake without a sleep between must not add a timer, or each beat would count twice.
    // Two were created in all: one at the start and one on waking.
    fakes->displaySleep->wake();
    fakes->displaySleep->wake();
    EXPECT_EQ(fakes->timers->alive.size(), 1u);
    EXPECT_EQ(fakes->timers->created, 2);
    ticks(1, farAway);
    // The tick count goes on from 2 across the sleep, so the pacing of the services does not start
    // over.
    EXPECT_EQ(controller->tickCount(), 3);

    controller->stopPolling();
    EXPECT_TRUE(fakes->timers->alive.empty());
}

TEST_F(NotchControllerTest, StartsTheIndicatorsAndPacesThem)
{
    fakes->audio->canListen = false; // the volume is then read on the HUD's poll
    fakes->power->list = QList<QVariantMap>{
        {{"Type", "InternalBattery"}, {"Current Capacity", 50}, {"Max Capacity", 100}}};
    controller->start();
    EXPECT_EQ(controller->battery().level(), 50);

    // Changed after the start, so it differs from the reading the HUD already has and will show as
    // soon as it is polled.
    fakes->audio->reading = VolumeReading{0.9f, false};
    ticks(2, farAway);
    EXPECT_FALSE(controller->hud().kind());
    ticks(1, farAway);
    EXPECT_EQ(controller->hud().kind(), HUDKind::volume) << "the HUD is polled on tick 3";

    fakes->power->list = QList<QVariantMap>{
        {{"Type", "InternalBattery"}, {"Current Capacity", 40}, {"Max Capacity", 100}}};
    // 2 + 1 + 296 makes tick 299, the last one before the battery is due.
    ticks(296, farAway);
    EXPECT_EQ(controller->battery().level(), 50);
    ticks(1, farAway);
    EXPECT_EQ(controller->battery().level(), 40) << "the battery is refreshed on tick 300";
}

TEST_F(NotchControllerTest, VolumeSettingOffReadsButShowsNothing)
{
    fakes->audio->canListen = false;
    controller->settings().setShowVolumeHUD(false);
    controller->start();
    // The same change at the same tick as in the test above, where it shows; here the setting
    // alone keeps it back.
    fakes->audio->reading = VolumeReading{0.9f, false};
    ticks(3, farAway);
    EXPECT_FALSE(controller->hud().kind());
}

TEST_F(NotchControllerTest, PollsTheClipboardEverySecondUnlessItsTabIsHidden)
{
    controller->start();
    fakes->pasteboard->copy("copied");
    ticks(9, farAway);
    EXPECT_TRUE(controller->clipboard().items().isEmpty());
    ticks(1, farAway);
    ASSERT_EQ(controller->clipboard().items().size(), 1) << "polled on tick 10";
    EXPECT_EQ(controller->clipboard().items()[0].text, "copied");

    controller->settings().setHiddenTabs({"clipboard"});
    // This copy is made while nothing reads the pasteboard. It is not lost: the first poll after
    // the tab is back finds it and puts it at the front of the list.
    fakes->pasteboard->copy("while hidden");
    ticks(30, farAway);
    EXPECT_EQ(controller->clipboard().items().size(), 1);
    controller->settings().setHiddenTabs({});
    ticks(10, farAway);
    EXPECT_EQ(controller->clipboard().items()[0].text, "while hidden");
}

TEST_F(NotchControllerTest, SamplesTheMonitorEveryTwentyFifthTickOnlyWhileOpenOnItsTab)
{
    controller->start();
    controller->state().setTab(FenloTab::monitor);
    // Fires tick by tick and waits after each until the monitor is no longer busy, so a sample
    // begun on one tick is finished before the next and the returned count is complete.
    const auto runsAfter = [&](int count, QPointF at) {
        for (int i = 0; i < count; ++i) {
            ticks(1, at);
            waitUntil([&] { return !controller->monitor().busy(); });
        }
        return fakes->processLister->calls.load();
    };
    EXPECT_EQ(runsAfter(50, farAway), 0) << "collapsed on the monitor tab";
    EXPECT_EQ(runsAfter(25, onNotch), 1) << "open from tick 51, sampled on tick 75";
    // Ticks 76 to 100 hold one multiple of 25, so one more sample is due.
    EXPECT_EQ(runsAfter(25, onNotch), 2);
    controller->state().setTab(FenloTab::notes);
    // Ticks 101 to 150 hold two multiples of 25, but with another tab chosen neither of them
    // samples.
    EXPECT_EQ(runsAfter(50, onNotch), 2);
    controller->state().setTab(FenloTab::monitor);
    controller->settings().setHiddenTabs({"monitor"});
    EXPECT_EQ(runsAfter(25, onNotch), 2) << "hidden, another tab shows";
}

TEST_F(NotchControllerTest, OpeningLoadsTheCalendarWhenItsTabIsShown)
{
    startWithDelay(0);
    // The start itself must ask the calendar for nothing; the first query belongs to the first
    // opening.
    EXPECT_TRUE(fakes->calendarStore->queries.isEmpty()) << "nothing before the panel opens";
    ticks(1, onNotch);
    ASSERT_TRUE(expanded());
    ASSERT_EQ(fakes->calendarStore->queries.size(), 1);
    // Answering takes the query off the fake's list, so the checks below count just the queries
    // made since.
    fakes->calendarStore->answer({true, {{"a", "Standup", QDateTime::currentDateTime(), false}}});
    EXPECT_EQ(controller->calendar().events().size(), 1);

    // Reopened more than a minute later: loaded again, unless the tab is hidden.
    ticks(4, farAway);
    ASSERT_FALSE(expanded());
    // The clock is moved 61 s by hand, just past the minute after which a reopening loads the
    // events again.
    fakes->clock->t += 61;
    ticks(1, onNotch);
    ASSERT_EQ(fakes->calendarStore->queries.size(), 1);
    fakes->calendarStore->answer({});
    ticks(4, farAway);
    // The minute has passed this time too, so the missing query can be due to nothing but the
    // hidden tab.
    controller->settings().setHiddenTabs({"calendar"});
    fakes->clock->t += 61;
    ticks(1, onNotch);
    ASSERT_TRUE(expanded());
    EXPECT_TRUE(fakes->calendarStore->queries.isEmpty());
}

TEST_F(NotchControllerTest, NothingHappensBeforeStart)
{
    // The three entry points are called directly. Each has to return without a panel, a tick
    // counted or a timer created.
    controller->layout();
    controller->tick();
    controller->expand();
    EXPECT_EQ(controller->tickCount(), 0);
    EXPECT_FALSE(expanded());
    // The default size, not the 24 points of this screen, so layout has not measured anything.
    EXPECT_EQ(controller->state().notchSize(), QSizeF(190, 32));
    EXPECT_EQ(fakes->timers->created, 0);
}

TEST_F(NotchControllerTest, CountdownRunsOnWhileClosedAndTheNoteIsWrittenOnClosingAndQuitting)
{
    controller->start();
    EXPECT_EQ(controller->countdown().remaining(), 1500);
    EXPECT_FALSE(controller->countdown().running());
    controller->countdown().setRemaining(2);
    controller->countdown().startTicking();
    // The heartbeat and the ticker both fire; the panel stays closed all the while.
    fakes->clock->t += 1;
    ticks(1, farAway);
    fakes->clock->t += 1;
    ticks(1, farAway);
    EXPECT_FALSE(expanded());
    EXPECT_EQ(controller->countdown().remaining(), 0);
    EXPECT_EQ(fakes->sound->played, QStringList{"complete"});

    // Reads the note through a settings object of its own on the same file, so the answer is what
    // was stored and not what the note holds in memory.
    const auto stored = [this] {
        return QSettings(dir.filePath("fenlo.ini"), QSettings::IniFormat).value("fenlo.note");
    };
    ASSERT_EQ(ticksUntilOpen(onNotch), 1);
    controller->note().setText("first");
    // The fourth tick away closes the panel, and the closing is what writes the note.
    ticks(4, farAway);
    ASSERT_FALSE(expanded());
    EXPECT_EQ(stored(), "first");
    // Changed while the panel is closed, so no closing is left to write it and stop has to.
    controller->note().setText("second");
    controller->stop();
    EXPECT_EQ(stored(), "second");
}

// The notch gets out of the way of a full-screen window on its own screen, as the setting says
// and where the desktop tells, and comes back when that window leaves full screen.
TEST_F(NotchControllerTest, HidesOverAFullScreenWindowOnItsScreenAndComesBack)
{
    const QRectF notchScreen(0, 0, 1280, 800);
    const QRectF otherScreen(1280, 0, 1920, 1080);
    // The notch hides if the setting is on, the desktop can tell, and the window is on the notch's
    // screen. An empty rectangle means the screen is unknown, which counts as the notch's own.
    const struct
    {
        const char *name;
        bool settingOn;
        bool desktopTells;
        QRectF windowScreen;
        bool hides;
    } cases[] = {
        {"full screen on the notch's screen", true, true, notchScreen, true},
        {"screen not told", true, true, QRectF(), true},
        {"full screen on another screen", true, true, otherScreen, false},
        {"setting off", false, true, notchScreen, false},
        {"desktop cannot tell", true, false, notchScreen, false},
    };
    for (const auto &c : cases) {
        SetUp();
        // Added behind the first screen, on which the notch stays, so a window can be full screen
        // elsewhere.
        fakes->screens->list.append({otherScreen, otherScreen});
        fakes->fullScreen->tells = c.desktopTells;
        controller->settings().setHideOverFullScreen(c.settingOn);
        startWithDelay(0);
        EXPECT_EQ(controller->canTellFullScreen(), c.desktopTells) << c.name;
        fakes->fullScreen->set(true, c.windowScreen);
        EXPECT_EQ(controller->state().hidden(), c.hides) << c.name;
        EXPECT_EQ(fakes->panel->hidden, c.hides) << c.name << ": the pointer passes everywhere";
        fakes->fullScreen->set(false);
        EXPECT_FALSE(controller->state().hidden()) << c.name;
        EXPECT_FALSE(fakes->panel->hidden) << c.name;
    }
}

TEST_F(NotchControllerTest, TheSettingTurnedOffBringsTheNotchBackAndOnHidesItAgain)
{
    startWithDelay(0);
    fakes->fullScreen->set(true);
    ASSERT_TRUE(controller->state().hidden());
    // The window stays full screen throughout. Both turns of the setting must act at once on what
    // is already known, without another word from the desktop.
    controller->settings().setHideOverFullScreen(false);
    EXPECT_FALSE(controller->state().hidden());
    controller->settings().setHideOverFullScreen(true);
    EXPECT_TRUE(controller->state().hidden());
}

// Resting where the hidden notch would be opens nothing; once it is back the delay counts from
// the start.
TEST_F(NotchControllerTest, HoverDoesNotOpenTheHiddenNotch)
{
    startWithDelay(0.2);
    fakes->fullScreen->set(true);
    // Ten times the delay of two ticks, so a hidden notch that still counted would have opened
    // long ago.
    ticks(20, onNotch);
    EXPECT_FALSE(expanded());
    ticks(1, onNotch, true);
    ticks(5, onNotch, true);
    EXPECT_FALSE(expanded()) << "a drag onto the hidden notch opens nothing either";
    // One tick away, which also lets go of the button, so the pointer arrives anew.
    ticks(1, farAway);
    fakes->fullScreen->set(false);
    // The full two ticks are needed, so nothing gathered while hidden is carried over.
    EXPECT_EQ(ticksUntilOpen(onNotch), 2);
}

namespace {

// A desktop where everything the heartbeat paces tells of its own changes, and the pointer port
// tells of the pointer's arrival: the heartbeat may rest.
void letRest(FakePlatform &fakes)
{
    // Three of the conditions for resting. The fake audio can listen unless a test says otherwise,
    // and the media indicator must be switched off by the test itself, because asking the players
    // needs the heartbeat.
    fakes.pointer->wakes = true;
    fakes.brightness->canWatch = true;
    fakes.pasteboard->announces = true;
}

} // namespace

// The audio system stops telling of volume changes (its default device went): the resting
// heartbeat wakes, since the HUD must now be polled.
TEST_F(NotchControllerTest, LosingTheVolumeListenerWakesTheHeartbeat)
{
    letRest(*fakes);
    controller->settings().setShowMediaIndicator(false);
    controller->start();
    // The first tick notes where the pointer is and the second finds it there again; that is the
    // least it takes to rest.
    ticks(2, farAway);
    ASSERT_TRUE(controller->isResting());
    // Set before the switch: the new default device makes the controller listen anew, and this
    // time it is refused.
    fakes->audio->canListen = false;
    fakes->audio->switchDevice(2, {0.4f, false});
    EXPECT_TRUE(controller->isPolling());
    // Two still ticks would be enough to rest again, so after three the need for polling is what
    // keeps it awake.
    ticks(3, farAway);
    EXPECT_FALSE(controller->isResting());
}

// The heartbeat rests behind the hidden notch; the notch coming back under a resting pointer
// wakes it, and the open delay counts from then.
TEST_F(NotchControllerTest, TheNotchComingBackWakesTheHeartbeatUnderARestingPointer)
{
    letRest(*fakes);
    controller->settings().setShowMediaIndicator(false);
    startWithDelay(0);
    fakes->fullScreen->set(true);
    // The pointer lies on the notch's place, which would keep the heartbeat awake if the notch
    // were showing.
    ticks(3, onNotch);
    ASSERT_TRUE(controller->isResting()) << "the hidden notch kept the heartbeat awake";
    fakes->fullScreen->set(false);
    EXPECT_TRUE(controller->isPolling());
    // No tick was fired by hand since the notch came back, so the waking itself must look at the
    // pointer; with a delay of 0 that one look opens the panel.
    EXPECT_TRUE(expanded()) << "the pointer resting on the notch did not open it";
}

// An open panel does not vanish under the pointer: it hides once it has closed.
TEST_F(NotchControllerTest, AnOpenPanelHidesOnceItHasClosed)
{
    startWithDelay(0);
    ticks(1, onNotch);
    ASSERT_TRUE(expanded());
    fakes->fullScreen->set(true);
    EXPECT_FALSE(controller->state().hidden());
    EXPECT_FALSE(fakes->panel->hidden);
    // The closing and the hiding fall on the same tick: no further one, and no new word from the
    // desktop, is needed.
    ticks(4, farAway);
    ASSERT_FALSE(expanded());
    EXPECT_TRUE(controller->state().hidden());
    EXPECT_TRUE(fakes->panel->hidden);
    EXPECT_TRUE(fakes->panel->ignoresMouse);
}

// The collapsed notch's activities wait while it is hidden and show when it is back, if they
// are still current.
TEST_F(NotchControllerTest, ActivitiesWaitWhileHidden)
{
    // Without a listener the volume is read by polling, which is due on tick 3 and goes on behind
    // the hidden notch.
    fakes->audio->canListen = false;
    controller->start();
    // The view's model is built on the controller's own state and services, so it sees the same
    // hidden flag and the same HUD.
    NotchRootModel root(controller->state(), controller->settings(), &controller->music(),
                        &controller->battery(), &controller->hud());
    fakes->fullScreen->set(true);
    fakes->audio->reading = VolumeReading{0.9f, false};
    ticks(3, farAway);
    // The HUD does hold the volume change. It is the root model that holds it back, giving no
    // activity and the plain notch size until the notch shows again.
    ASSERT_EQ(controller->hud().kind(), HUDKind::volume);
    EXPECT_EQ(root.activity(), CompactActivity::none);
    EXPECT_EQ(root.currentSize(), controller->state().notchSize());
    EXPECT_TRUE(root.hidden());
    fakes->fullScreen->set(false);
    EXPECT_EQ(root.activity(), CompactActivity::volume);
    EXPECT_FALSE(root.hidden());
}

// A fade that honours reduced motion.
TEST_F(NotchControllerTest, TheNotchFadesUnlessMotionIsReduced)
{
    NotchState state;
    AppSettings settings(store);
    // The fade depends on none of the three services, so they are left null.
    NotchRootModel root(state, settings, nullptr, nullptr, nullptr);
    FakeReducedMotion motion;
    root.setReducedMotion(&motion);
    EXPECT_GT(root.hideMilliseconds(), 0);
    motion.reduce = true;
    // Setting the field tells nobody, so the change is announced by hand.
    emit motion.changed();
    EXPECT_EQ(root.hideMilliseconds(), 0);
}

TEST_F(NotchControllerTest, TheHeartbeatRestsWhileThePointerIsAwayAndWakesOnItsArrival)
{
    letRest(*fakes);
    controller->settings().setShowMediaIndicator(false);
    startWithDelay(0.5);
    ticks(1, farAway);
    EXPECT_FALSE(controller->isResting()) << "rested before seeing the pointer still";
    ticks(1, farAway);
    ASSERT_TRUE(controller->isResting());
    EXPECT_FALSE(controller->isPolling());
    EXPECT_TRUE(fakes->timers->alive.empty()) << "a timer still fires while resting";
    const qint64 rested = controller->tickCount();
    // The fake fires the timers still alive, and there are none, so the tick count must stand
    // still.
    fakes->timers->fire();
    EXPECT_EQ(controller->tickCount(), rested);

    // The arrival is the first tick on the notch: the open delay is counted from it, to the tick.
    fakes->pointer->arrive(onNotch);
    EXPECT_EQ(controller->tickCount(), rested + 1);
    EXPECT_TRUE(controller->isPolling());
    // The arrival was the first of the five ticks that make 0.5 s, so four more open the panel.
    EXPECT_EQ(ticksUntilOpen(onNotch), 4);

    // Open, it never rests; closed and still again, it does.
    ticks(10, {640, 150});
    EXPECT_FALSE(controller->isResting());
    // Four ticks away close the panel and one more lets the heartbeat rest, as the pointer has
    // already been still by then.
    ticks(4, farAway);
    ASSERT_FALSE(expanded());
    ticks(1, farAway);
    EXPECT_TRUE(controller->isResting());

    // Things that need the heartbeat again wake it.
    controller->settings().setShowVolumeHUD(false);
    EXPECT_TRUE(controller->isPolling());
    // Waking starts the search for a still pointer again, so two ticks are needed as after the
    // start.
    ticks(2, farAway);
    EXPECT_TRUE(controller->isResting());
    controller->present();
    EXPECT_TRUE(expanded());
    EXPECT_FALSE(controller->isResting());
}

// The X server's port answers each reading with the pointer as it was at the reading before:
// the first one after a wake repeats the wake's own, however the pointer moves.
TEST_F(NotchControllerTest, AfterAWakeOnlyALaterReadingTellsThatThePointerIsStill)
{
    letRest(*fakes);
    controller->settings().setShowMediaIndicator(false);
    controller->start();
    ticks(2, farAway);
    ASSERT_TRUE(controller->isResting());
    fakes->pointer->arrive({700, 600});
    // The same point as at the arrival, as such a port would repeat it. Resting on this would miss
    // a pointer that is in fact moving.
    ticks(1, {700, 600});
    EXPECT_FALSE(controller->isResting()) << "took the repeated reading for a still pointer";
    ticks(1, {720, 600});
    EXPECT_FALSE(controller->isResting());
    // The second reading in a row at (720, 600), and not the first after the wake, so now the
    // pointer is known to be still.
    ticks(1, {720, 600});
    EXPECT_TRUE(controller->isResting());
}

TEST_F(NotchControllerTest, TheHeartbeatStaysAwakeWhileAnythingNeedsIt)
{
    // Makes a pointer path that gives the same point on each tick.
    const auto still = [](QPointF at) { return [at](int) { return at; }; };
    const auto none = [](FakePlatform &, NotchController &) {};
    // Each row upsets one condition of a desktop that could otherwise rest, so a failure names the
    // need that was overlooked.
    const struct
    {
        const char *what;
        std::function<void(FakePlatform &, NotchController &)> arrange;
        std::function<QPointF(int)> pointer;
    } cases[] = {
        {"the pointer moves", none, [](int tick) { return QPointF(700 + tick, 600); }},
        {"the pointer rests on the notch with an open delay",
         [](FakePlatform &, NotchController &c) { c.settings().setOpenDelay(0.5); },
         still(onNotch)},
        {"the pointer port cannot tell of an arrival",
         [](FakePlatform &f, NotchController &) { f.pointer->wakes = false; }, still(farAway)},
        {"copies are found only by polling",
         [](FakePlatform &f, NotchController &) { f.pasteboard->announces = false; },
         still(farAway)},
        {"brightness changes are found only by polling",
         [](FakePlatform &f, NotchController &) { f.brightness->canWatch = false; },
         still(farAway)},
        {"volume changes are found only by polling",
         [](FakePlatform &f, NotchController &) { f.audio->canListen = false; }, still(farAway)},
        {"the media indicator asks the players",
         [](FakePlatform &, NotchController &c) { c.settings().setShowMediaIndicator(true); },
         still(farAway)},
    };
    for (const auto &c : cases) {
        SetUp();
        letRest(*fakes);
        // Set again for each row, since the store outlives SetUp; the arrangement comes after it
        // and may turn it back on.
        controller->settings().setShowMediaIndicator(false);
        c.arrange(*fakes, *controller);
        controller->start();
        // Four ticks are twice what a still pointer needs for the heartbeat to rest.
        for (int tick = 0; tick < 4; ++tick)
            ticks(1, c.pointer(tick));
        EXPECT_FALSE(controller->isResting()) << c.what;
        EXPECT_TRUE(controller->isPolling()) << c.what;
    }
    // The clipboard tab hidden, copies are not read at all: polled only, they keep nobody awake.
    SetUp();
    letRest(*fakes);
    fakes->pasteboard->announces = false;
    controller->settings().setShowMediaIndicator(false);
    controller->settings().setHiddenTabs({"clipboard"});
    controller->start();
    ticks(2, farAway);
    EXPECT_TRUE(controller->isResting());
}
