// SPDX-License-Identifier: GPL-3.0-or-later
// The running applications on a headless sway, told of by the compositor's window list: a
// program's window is put down to its process and named by its desktop entry, quitting asks
// its window to close, and windows that two processes could show name neither. The same list
// tells when the focused window is full screen, and on which output.
#include "platform/linux/ToplevelApplications.h"
#include "platform/linux/wayland/ForeignToplevels.h"
#include "support/HeadlessSway.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

namespace {

HeadlessSway *sway = nullptr;

// A program of the compositor's other clients with one window under `appId`.
class WindowProcess
{
public:
    explicit WindowProcess(const QString &appId)
    {
        QProcessEnvironment env = sway->clientEnvironment(QProcessEnvironment::systemEnvironment());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(WAYLAND_WINDOW), {appId});
    }
    ~WindowProcess()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool waitForReady()
    {
        return waitUntil([&] { return m_process.readAllStandardOutput().contains("ready"); },
                         10000);
    }
    qint32 pid() const { return qint32(m_process.processId()); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

class WaylandApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!sway->isRunning())
            GTEST_SKIP() << "no headless sway here: " << sway->error().toStdString();
        auto toplevels = createForeignToplevels();
        ASSERT_TRUE(toplevels) << "the sway lists no windows";
        applications = std::make_unique<ToplevelApplications>(
            std::move(toplevels), ApplicationIndex::forSystem(),
            &ToplevelApplications::systemProcesses);
    }

    std::unique_ptr<ToplevelApplications> applications;
};

} // namespace

TEST_F(WaylandApplicationsTest, AWindowNamesItsProcessAndQuittingClosesIt)
{
    WindowProcess window(QStringLiteral("org.example.TestWindow"));
    ASSERT_TRUE(window.waitForReady());
    QHash<qint32, RunningApplication> running;
    ASSERT_TRUE(waitUntil([&] {
        running = applications->runningApplications();
        return running.contains(window.pid());
    })) << "the window was never put down to its process";
    EXPECT_EQ(running.value(window.pid()),
              (RunningApplication{"Test Window", "test-window", true}));
    EXPECT_EQ(running.size(), 1);

    applications->quit(window.pid());
    EXPECT_TRUE(waitUntil([&] { return !window.running(); })) << "the window never closed";
    EXPECT_TRUE(waitUntil([&] { return applications->runningApplications().isEmpty(); }));
}

TEST_F(WaylandApplicationsTest, WindowsThatEitherOfTwoProcessesCouldShowNameNeither)
{
    // Both run the same program under the same id: the window list cannot tell whose is whose.
    WindowProcess first(QStringLiteral("org.example.TestWindow"));
    WindowProcess second(QStringLiteral("org.example.TestWindow"));
    ASSERT_TRUE(first.waitForReady());
    ASSERT_TRUE(second.waitForReady());
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(applications->runningApplications().isEmpty());

    applications->quit(first.pid());
    waitUntil([] { return false; }, 1000);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
}

TEST(WaylandFullScreenTest, TheFocusedWindowInFullScreenIsToldWithItsOutput)
{
    if (!sway->isRunning())
        GTEST_SKIP() << "no headless sway here: " << sway->error().toStdString();
    std::unique_ptr<ToplevelStatesPort> states = createForeignFullScreen();
    ASSERT_TRUE(states) << "the sway lists no windows";
    int told = 0;
    states->changed = [&] { ++told; };
    const QRectF output(QGuiApplication::primaryScreen()->geometry());
    const QRectF elsewhere = output.translated(output.width(), 0);

    WindowProcess window(QStringLiteral("org.example.FullScreen"));
    ASSERT_TRUE(window.waitForReady());
    ASSERT_TRUE(waitUntil([&] { return told > 0; }));
    EXPECT_FALSE(states->activeWindowFullScreen(output));

    ASSERT_TRUE(sway->swaymsg({"[app_id=org.example.FullScreen]", "fullscreen", "enable"}));
    EXPECT_TRUE(waitUntil([&] { return states->activeWindowFullScreen(output); }))
        << "the full-screen window was never told";
    // The output may be named after the state, as the window is first drawn there.
    EXPECT_TRUE(waitUntil([&] { return !states->activeWindowFullScreen(elsewhere); }))
        << "another screen keeps its notch";

    ASSERT_TRUE(sway->swaymsg({"[app_id=org.example.FullScreen]", "fullscreen", "disable"}));
    EXPECT_TRUE(waitUntil([&] { return !states->activeWindowFullScreen(output); }));
}

// The application is a client of a sway of the test's own, with a desktop entry of the test's.
int main(int argc, char **argv)
{
    QTemporaryDir runtime, data;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QDir().mkpath(data.filePath(QStringLiteral("applications")));
    {
        QFile entry(data.filePath(QStringLiteral("applications/org.example.TestWindow.desktop")));
        entry.open(QIODevice::WriteOnly);
        entry.write("[Desktop Entry]\nType=Application\nName=Test Window\nIcon=test-window\n"
                    "Exec=" WAYLAND_WINDOW "\n");
    }
    const std::unique_ptr<HeadlessSway> compositor =
        HeadlessSway::forThisProcess(argc, argv, QSize(640, 480));
    sway = compositor.get();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
