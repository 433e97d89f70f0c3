// SPDX-License-Identifier: GPL-3.0-or-later
// The real fenlo on its own X server under openbox, with and without a compositing manager: the
// notch leaves a window that goes full screen and comes back when it leaves full screen or
// another window becomes active; with the setting off it stays.
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Xvfb's screen is 1280 wide: the notch is 190 × 24 at x 545, in the panel's area.
const QRect panelArea(310, 0, 660, 214);
constexpr int notchRow = 10;
// The test window's colour.
constexpr QRgb windowColour = 0x3ca65b;
// How soon the notch goes and comes back: the window manager's notice, the fade and a grab.
constexpr int promptly = 500;

class FullScreenEndToEndTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isRunning());
        ASSERT_TRUE(bus.isRunning());
        env = fenloEnvironment(bus.address(), display.display(), config.path(), "en");
        manager.setProcessEnvironment(env);
        manager.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(manager.waitForStarted(5000)) << "openbox is not installed";
        // Openbox writes its client list once it has started up; a window mapped earlier may be
        // passed over.
        ASSERT_TRUE(waitUntil(
            [&] {
                QProcess xprop;
                xprop.setProcessEnvironment(env);
                xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"});
                xprop.waitForFinished(3000);
                const QByteArray output = xprop.readAllStandardOutput();
                return output.contains("_NET_SUPPORTING_WM_CHECK(WINDOW)") &&
                       output.contains("_NET_CLIENT_LIST(WINDOW)");
            },
            10000));
        if (GetParam()) {
            compositor.setProcessEnvironment(env);
            compositor.start("xcompmgr", {});
            ASSERT_TRUE(waitUntil([&] { return root.compositing(); }, 5000));
        }
        // A desktop of a known colour behind everything.
        desktop.setProcessEnvironment(env);
        desktop.start(CLICK_TARGET, {});
        ASSERT_TRUE(waitUntil([&] { return desktop.readAllStandardOutput().contains("ready"); }));
    }

    void TearDown() override
    {
        for (QProcess *process : {&fenlo, &window, &other, &desktop, &compositor, &manager}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }

    void startFenlo()
    {
        fenlo.setProcessEnvironment(env);
        fenlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fenlo.start(FENLO_BINARY, {});
        ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 15000))
            << "the collapsed notch never showed";
    }

    bool startWindow(QProcess &process)
    {
        process.setProcessEnvironment(env);
        process.start(FULL_SCREEN_WINDOW, {});
        return waitUntil([&] { return process.readAllStandardOutput().contains("ready"); });
    }

    // Tells the window to go into or out of full screen; true once it says it has.
    bool tell(const QByteArray &state)
    {
        window.write(state + "\n");
        QByteArray said;
        return waitUntil(
            [&] {
                said += window.readAllStandardOutput();
                return said.contains(state);
            },
            5000);
    }

    // The notch drawn whole: black from edge to edge.
    int notchWidth() const { return blackRunWidth(root.grab(panelArea), notchRow); }
    // No trace of the notch left over the full-screen window, not even a fading one.
    bool notchGone() const
    {
        return widthApartFrom(root.grab(panelArea), notchRow, windowColour) == 0;
    }

    // How long until `done` holds in a grab, or -1 past `limit` ms.
    template <typename Check>
    qint64 msUntil(Check done, const QElapsedTimer &since, int limit = 3000) const
    {
        if (!waitUntil(done, limit))
            return -1;
        return since.elapsed();
    }
    qint64 msUntilGone(const QElapsedTimer &since) const
    {
        return msUntil([&] { return notchGone(); }, since);
    }
    qint64 msUntilBack(const QElapsedTimer &since) const
    {
        return msUntil([&] { return notchWidth() == 190; }, since);
    }

    VirtualDisplay display;
    PrivateBus bus;
    ScreenReader root{display.display()};
    QTemporaryDir config;
    QProcessEnvironment env;
    QProcess manager, compositor, desktop, window, other, fenlo;
};

} // namespace

TEST_P(FullScreenEndToEndTest, TheNotchLeavesAFullScreenWindowAndComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startFenlo());
    ASSERT_TRUE(startWindow(window));
    EXPECT_EQ(notchWidth(), 190) << "a window that is not full screen keeps the notch";

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(tell("full"));
    const qint64 gone = msUntilGone(clock);
    ASSERT_GE(gone, 0) << "the notch never left the full-screen window";
    EXPECT_LE(gone, promptly) << "the notch took " << gone << " ms to go";
    // The pointer resting where the notch was opens nothing.
    QProcess::execute("env", {"DISPLAY=" + display.display(), "xdotool", "mousemove", "640", "10"});
    EXPECT_FALSE(waitUntil([&] { return !notchGone(); }, 1000)) << "the hidden notch opened";
    QProcess::execute("env",
                      {"DISPLAY=" + display.display(), "xdotool", "mousemove", "640", "600"});

    clock.restart();
    ASSERT_TRUE(tell("normal"));
    const qint64 back = msUntilBack(clock);
    ASSERT_GE(back, 0) << "the notch never came back";
    EXPECT_LE(back, promptly) << "the notch took " << back << " ms to come back";
    std::printf("gone in %lld ms, back in %lld ms\n", gone, back);

    // Another window made active: the full-screen one stays so, but it is no longer the one
    // in use.
    ASSERT_TRUE(tell("full"));
    ASSERT_GE(msUntilGone(clock), 0);
    ASSERT_TRUE(startWindow(other));
    EXPECT_GE(msUntilBack(clock), 0) << "the notch stayed away from a window not in use";
}

TEST_P(FullScreenEndToEndTest, WithTheSettingOffTheNotchStays)
{
    QSettings(config.filePath("fenlo/fenlo.ini"), QSettings::IniFormat)
        .setValue("fenlo.hideOverFullScreen", false);
    ASSERT_NO_FATAL_FAILURE(startFenlo());
    ASSERT_TRUE(startWindow(window));
    ASSERT_TRUE(tell("full"));
    EXPECT_FALSE(waitUntil([&] { return notchWidth() != 190; }, 1500))
        << "the notch left though the setting keeps it";
    EXPECT_FALSE(notchGone());
}

INSTANTIATE_TEST_SUITE_P(Compositing, FullScreenEndToEndTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "xcompmgr" : "bare"; });
