// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM ends Fenlo the usual way when the main thread is free, and within a second when it is
// not, with what was waiting to be written written.
#include "app/TerminationSignals.h"
#include "common/PendingWrites.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// Each case runs in a process forked for it, since the end of it is the end of the process.
class TerminationSignalsDeathTest : public ::testing::Test
{
protected:
    QString stored() const
    {
        return QSettings(file, QSettings::IniFormat).value("fenlo.note").toString();
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("fenlo.ini");
};

} // namespace

TEST_F(TerminationSignalsDeathTest, AFreeMainThreadQuitsThroughTheEventLoop)
{
    EXPECT_EXIT(
        {
            // However busy the machine, no need to end it short of its usual way.
            quitOnTerminationSignals(std::chrono::seconds(20));
            QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
            QCoreApplication::exec();
            // What the usual shutdown writes.
            QSettings(file, QSettings::IniFormat).setValue("fenlo.note", "written at quit");
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(stored(), "written at quit");
}

// A teardown that takes longer than the grace (a long shelf's last write and sync) is no
// stuck thread: it is let finish.
TEST_F(TerminationSignalsDeathTest, ASlowShutdownIsNotCutShort)
{
    EXPECT_EXIT(
        {
            quitOnTerminationSignals(std::chrono::milliseconds(300));
            QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
            QCoreApplication::exec();
            shutdownUnderWay();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            QSettings(file, QSettings::IniFormat).setValue("fenlo.note", "written at the end");
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(stored(), "written at the end");
}

// Qt ends the process itself when the display server goes, before any usual shutdown.
TEST_F(TerminationSignalsDeathTest, AnEndWithoutTheUsualShutdownStillWritesWhatIsHeld)
{
    EXPECT_EXIT(
        {
            QSettings store(file, QSettings::IniFormat);
            writePendingAtExit();
            PendingWrites::hold(store, "fenlo.note", "typed as the display went");
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(stored(), "typed as the display went");
}

TEST_F(TerminationSignalsDeathTest, AStuckMainThreadDoesNotHoldTheEndAndTheHeldNoteIsWritten)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EXIT(
        {
            quitOnTerminationSignals();
            QSettings store(file, QSettings::IniFormat);
            PendingWrites::hold(store, "fenlo.note", "typed just before");
            ::kill(::getpid(), SIGTERM);
            // Stuck, and never back to the event loop.
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // Generous for a busy machine; waiting for the stuck thread would take 30 s.
    EXPECT_LE(clock.elapsed(), 3000);
    EXPECT_EQ(stored(), "typed just before");
}

TEST(PendingWritesTest, OnlyWhatIsStillHeldIsWrittenAndOnlyOnce)
{
    QTemporaryDir dir;
    QSettings first(dir.filePath("first.ini"), QSettings::IniFormat);
    QSettings second(dir.filePath("second.ini"), QSettings::IniFormat);
    PendingWrites::hold(first, "fenlo.note", "old");
    PendingWrites::hold(first, "fenlo.note", "new");
    PendingWrites::hold(second, "fenlo.note", "written the usual way");
    PendingWrites::release(second, "fenlo.note");
    EXPECT_EQ(PendingWrites::writeAll(), 1);
    EXPECT_EQ(PendingWrites::writeAll(), 0);
    first.sync();
    EXPECT_EQ(first.value("fenlo.note"), "new");
    EXPECT_FALSE(QSettings(dir.filePath("second.ini"), QSettings::IniFormat).contains("fenlo.note"));
}
