// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 full-screen port on a virtual X server under openbox: a window of the test's own in
// full screen is told on the screen its middle is on, and not elsewhere; a window that only
// covers the screen, or whose state list is longer than any real one, is not taken for it.
#include "platform/linux/X11FullScreen.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

const QRectF screen(0, 0, 1280, 800);
const QRectF besideIt(1280, 0, 1280, 800);

class X11FullScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isRunning());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.display());
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        manager.setProcessEnvironment(env);
        manager.setStandardOutputFile(QProcess::nullDevice());
        manager.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(manager.waitForStarted(5000)) << "openbox is not installed";
        // Openbox writes its client list once it has started up; a window mapped earlier may be
        // passed over.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QByteArray output =
                    run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"});
                return output.contains("_NET_SUPPORTING_WM_CHECK(WINDOW)") &&
                       output.contains("_NET_CLIENT_LIST(WINDOW)");
            },
            10000));
        port = std::make_unique<X11FullScreen>(display.display().toLocal8Bit());
        QObject::connect(port.get(), &FullScreenPort::changed, [this] { ++told; });
    }

    void TearDown() override
    {
        port.reset();
        for (QProcess *process : {&window, &manager}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }

    QByteArray run(const QString &program, const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        tool.waitForFinished(5000);
        return tool.readAllStandardOutput();
    }

    bool startWindow()
    {
        window.setProcessEnvironment(env);
        window.start(FULL_SCREEN_WINDOW, {});
        return waitUntil([&] { return window.readAllStandardOutput().contains("ready"); });
    }

    QString activeWindow()
    {
        const QByteArray line = run("xprop", {"-root", "-notype", "_NET_ACTIVE_WINDOW"});
        return QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1).trimmed());
    }

    VirtualDisplay display;
    QTemporaryDir dir;
    QProcessEnvironment env;
    QProcess manager, window;
    std::unique_ptr<X11FullScreen> port;
    int told = 0;
};

} // namespace

TEST_F(X11FullScreenTest, TheActiveWindowInFullScreenIsToldOnItsScreen)
{
    EXPECT_TRUE(port->canTell());
    EXPECT_FALSE(port->activeWindowFullScreen(screen));
    ASSERT_TRUE(startWindow());
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(port->activeWindowFullScreen(screen));

    window.write("full\n");
    ASSERT_TRUE(waitUntil([&] { return port->activeWindowFullScreen(screen); }))
        << "the full-screen window was never told";
    EXPECT_GE(told, 1);
    EXPECT_FALSE(port->activeWindowFullScreen(besideIt)) << "another screen keeps its notch";

    window.write("normal\n");
    EXPECT_TRUE(waitUntil([&] { return !port->activeWindowFullScreen(screen); }));
}

TEST_F(X11FullScreenTest, OnlyTheWindowsOwnWordCountsAndWithinBounds)
{
    ASSERT_TRUE(startWindow());
    QString active;
    ASSERT_TRUE(waitUntil([&] {
        active = activeWindow();
        return active.startsWith("0x") && active != "0x0";
    })) << "no active window: "
        << active.toStdString();
    // As large as the screen, and maximised, but not full screen.
    run("xdotool", {"windowmove", active, "0", "0", "windowsize", active, "1280", "800"});
    run("xprop", {"-id", active, "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE",
                  "_NET_WM_STATE_MAXIMIZED_VERT,_NET_WM_STATE_MAXIMIZED_HORZ"});
    waitUntil([] { return false; }, 500);
    EXPECT_FALSE(port->activeWindowFullScreen(screen));

    // Full screen said only past the longest list read.
    QStringList states;
    for (int i = 0; i < 64; ++i)
        states.append("_NET_WM_STATE_ABOVE");
    states.append("_NET_WM_STATE_FULLSCREEN");
    run("xprop",
        {"-id", active, "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE", states.join(',')});
    waitUntil([] { return false; }, 500);
    EXPECT_FALSE(port->activeWindowFullScreen(screen));

    // Said within it.
    run("xprop", {"-id", active, "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE",
                  "_NET_WM_STATE_FULLSCREEN"});
    EXPECT_TRUE(waitUntil([&] { return port->activeWindowFullScreen(screen); }));
    // A state of the wrong type reads as none.
    run("xprop", {"-id", active, "-f", "_NET_WM_STATE", "8s", "-set", "_NET_WM_STATE",
                  "_NET_WM_STATE_FULLSCREEN"});
    EXPECT_TRUE(waitUntil([&] { return !port->activeWindowFullScreen(screen); }));
}
