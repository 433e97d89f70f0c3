// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown on stepped time: each "tick" moves the clock one second and fires the ticker,
// as the real one-second timer would.
#include "shelf/CountdownTimer.h"
#include "shelf/NotesViewModel.h"
#include "shelf/QuickNote.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

struct Countdown
{
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    QTemporaryDir dir;
    QSettings store{dir.filePath("fenlo.ini"), QSettings::IniFormat};
    CountdownTimer countdown{timers, clock, sound};
    QuickNote note{store, timers};
    NotesViewModel view{countdown, note};

    // Steps separated by spaces: "set:N" (seconds, directly), "preset:M" (the view's preset
    // button), "toggle" (the start/pause button), "start", "pause", "tick", "late:S" (the
    // clock moves S seconds and the ticker fires once, as after a held-up event loop).
    void run(const QString &script)
    {
        for (const QString &step : script.split(' ', Qt::SkipEmptyParts)) {
            const QString op = step.section(':', 0, 0);
            const double arg = step.section(':', 1).toDouble();
            if (op == "set")
                countdown.setRemaining(int(arg));
            else if (op == "preset")
                view.choosePreset(int(arg));
            else if (op == "toggle")
                view.startOrPause();
            else if (op == "start")
                countdown.startTicking();
            else if (op == "pause")
                countdown.pause();
            else if (op == "tick" || op == "late") {
                clock.t += op == "tick" ? 1.0 : arg;
                timers.fire();
            } else
                ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }
};

} // namespace

TEST(CountdownTimerTest, Scripts)
{
    const struct
    {
        const char *script;
        const char *label;
        bool running;
        int sounds;
    } cases[] = {
        {"", "25:00", false, 0},
        {"preset:5", "05:00", false, 0},
        {"toggle tick tick", "24:58", true, 0},
        // Reaching zero stops and sounds once; later ticks and starts change nothing.
        {"set:1 toggle tick", "00:00", false, 1},
        {"set:1 toggle tick tick tick toggle tick", "00:00", false, 1},
        {"set:2 start tick tick", "00:00", false, 1},
        {"set:0 toggle", "00:00", false, 0},
        {"set:0 start tick", "00:00", false, 0},
        // Pausing keeps the time; starting again resumes from it.
        {"set:754 toggle toggle", "12:34", false, 0},
        {"set:754 start pause start tick", "12:33", true, 0},
        {"set:754 start pause tick tick", "12:34", false, 0},
        // A preset while counting stops at once and jumps to the preset.
        {"set:754 start tick preset:15", "15:00", false, 0},
        {"set:754 start tick preset:15 tick", "15:00", false, 0},
        {"set:754 start tick preset:15 toggle tick", "14:59", true, 0},
        // Starting twice makes no second ticker.
        {"set:10 start start tick", "00:09", true, 0},
        // A tick that comes late catches up with the time that passed; one that comes early
        // still counts a second.
        {"set:600 start late:3.2 late:0.8", "09:56", true, 0},
        {"set:600 start late:0", "09:59", true, 0},
        {"set:3 start late:30", "00:00", false, 1},
        // Setting the time while counting counts on from the new time.
        {"set:600 start tick set:100 tick tick", "01:38", true, 0},
        // Times beyond a hundred hours or below zero are kept within range.
        {"set:-5", "00:00", false, 0},
        {"set:2000000000", "5999:59", false, 0},
        {"preset:2000000000", "5999:00", false, 0},
    };
    for (const auto &c : cases) {
        Countdown t;
        t.run(QString::fromLatin1(c.script));
        SCOPED_TRACE(c.script);
        EXPECT_EQ(t.countdown.label(), QString::fromLatin1(c.label));
        EXPECT_EQ(t.view.label(), QString::fromLatin1(c.label));
        EXPECT_EQ(t.countdown.running(), c.running);
        // The ticker exists exactly while counting.
        EXPECT_EQ(t.timers.alive.size(), c.running ? 1u : 0u);
        EXPECT_EQ(t.view.startPauseText(), c.running ? "Pause" : "Start");
        EXPECT_EQ(t.view.startPauseSymbol(), c.running ? "pause.fill" : "play.fill");
        EXPECT_EQ(t.sound.played.size(), c.sounds);
        if (c.sounds)
            EXPECT_EQ(t.sound.played.first(), "complete");
    }
}

TEST(CountdownTimerTest, TicksEverySecondOnAPreciseTimer)
{
    Countdown t;
    EXPECT_EQ(t.countdown.remaining(), 1500);
    t.countdown.startTicking();
    EXPECT_EQ(t.timers.created, 1);
    EXPECT_DOUBLE_EQ(t.timers.lastInterval, 1.0);
    // Any tolerance would let a coarse timer slip a little every tick.
    EXPECT_DOUBLE_EQ(t.timers.lastTolerance, 0.0);
}

TEST(CountdownTimerTest, LabelIsMinutesAndSeconds)
{
    const struct
    {
        int seconds;
        const char *label;
    } cases[] = {{1500, "25:00"}, {59, "00:59"}, {60, "01:00"}, {0, "00:00"},
                 {3599, "59:59"}, {3600, "60:00"}, {6000, "100:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(CountdownTimer::label(c.seconds), QString::fromLatin1(c.label)) << c.seconds;
}

TEST(CountdownTimerTest, ViewsHearEveryChange)
{
    Countdown t;
    QSignalSpy remaining(&t.countdown, &CountdownTimer::remainingChanged);
    QSignalSpy running(&t.countdown, &CountdownTimer::runningChanged);
    QSignalSpy view(&t.view, &NotesViewModel::countdownChanged);
    t.run("set:2 start tick tick");
    EXPECT_EQ(remaining.size(), 3);
    EXPECT_EQ(running.size(), 2);
    EXPECT_EQ(view.size(), 5);
    // Setting the same time again is no change.
    t.run("set:0");
    EXPECT_EQ(remaining.size(), 3);
}
