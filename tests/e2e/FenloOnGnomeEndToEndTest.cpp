// SPDX-License-Identifier: GPL-3.0-or-later
// The real fenlo in a headless GNOME Shell 43 of the test's own, with its extension: the notch
// sits over the top bar with the clock beside it, opens under the pointer and closes when the
// pointer goes onto a maximised Wayland window, takes a file dragged from a Wayland window,
// records what a Wayland window copies, and quits a Wayland application from the monitor.
// With the extension off the user is told, and the panel still closes; another program is not
// let in; turning the extension off puts the clock back.
#include "support/GnomeSuite.h"
#include "support/HeadlessGnome.h"
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString extension = QStringLiteral("fenlo@fenlo.org");
// A 1920 × 1080 monitor: the panel is 660 wide from x 630, the notch 190 wide from 865, as
// high as the top bar.
constexpr int panelLeft = 630;
constexpr int notchLeft = 865;
const QPoint onNotch(960, 4);
const QPoint onTheWindow(960, 700);
constexpr QRgb windowColour = 0x3070c0;

bool isBright(QRgb pixel)
{
    return qGray(pixel) > 150;
}

// Bright pixels (the clock's text, for one) in the given columns of the top bar's rows.
int brightPixels(const QImage &shot, int fromX, int toX, int barHeight)
{
    int count = 0;
    for (int y = 0; y < barHeight; ++y) {
        for (int x = fromX; x < toX; ++x)
            count += isBright(shot.pixel(x, y));
    }
    return count;
}

int topBarHeight(const QImage &shot)
{
    int y = 0;
    while (y < shot.height() && qGray(shot.pixel(100, y)) < 40 && qGray(shot.pixel(1300, y)) < 40)
        ++y;
    return y;
}

class FenloOnGnomeEndToEndTest : public GnomeSuite
{
protected:
    void SetUp() override
    {
        GnomeSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(gnome->movePointer({960, 900}));
        if (barHeight == 0) {
            const QImage shot = gnome->screenshot();
            ASSERT_FALSE(shot.isNull());
            barHeight = topBarHeight(shot);
        }
        ASSERT_GE(barHeight, 20);
    }

    void TearDown() override
    {
        GnomeSuite::TearDown();
        stopFenlo();
        if (gnome && gnome->extensionState(extension) != HeadlessGnome::ExtensionState::Enabled) {
            gnome->enableExtension(extension);
            gnome->waitForExtensionState(extension, HeadlessGnome::ExtensionState::Enabled);
        }
    }

    QProcessEnvironment environment() const
    {
        return gnome->clientEnvironment(
            fenloEnvironment(gnome->sessionBusAddress(), gnome->x11Display(), config.path(), "en"));
    }

    // Starts Fenlo and waits until it has drawn its notch, told by the clock leaving the
    // middle of the top bar, or by a moment's wait when `clockStays`.
    void startFenlo(bool clockStays = false)
    {
        fenlo.setProcessEnvironment(environment());
        fenlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fenlo.start(FENLO_BINARY, {});
        ASSERT_TRUE(fenlo.waitForStarted(5000));
        if (clockStays) {
            waitUntil([] { return false; }, 4000);
            return;
        }
        ASSERT_TRUE(waitUntil([&] { return clockAside(gnome->screenshot()); }, 15000))
            << "the clock never moved aside";
    }

    void stopFenlo()
    {
        if (fenlo.state() == QProcess::NotRunning)
            return;
        fenlo.terminate();
        if (!fenlo.waitForFinished(5000))
            fenlo.kill();
        fenlo.waitForFinished(3000);
    }

    // The clock shows in the middle of the top bar.
    bool clockInTheMiddle(const QImage &shot) const
    {
        return !shot.isNull() && brightPixels(shot, notchLeft, notchLeft + 190, barHeight) > 20;
    }
    // The clock shows to the right of the notch, and nothing bright is left in the middle.
    bool clockAside(const QImage &shot) const
    {
        return !shot.isNull() && !clockInTheMiddle(shot) &&
               brightPixels(shot, notchLeft + 190 + 100, 1800, barHeight) > 20;
    }

    // The open panel's body, in a row below the top bar: its black run over the desktop or a
    // window.
    int bodyWidth() const
    {
        const QImage shot = gnome->grab(QRect(panelLeft - 20, 0, 700, 300));
        return shot.isNull() ? -1 : blackRunWidth(shot, barHeight + 156);
    }

    // Waits until `done` holds of the body's width; `seenAfter` is when the grab that first
    // showed it began.
    template <typename Predicate>
    bool waitForBody(Predicate done, const QElapsedTimer &clock, qint64 &seenAfter,
                     int timeoutMs = 10000)
    {
        return waitUntil(
            [&] {
                const qint64 before = clock.elapsed();
                if (!done(bodyWidth()))
                    return false;
                seenAfter = before;
                return true;
            },
            timeoutMs);
    }

    bool openPanel()
    {
        return gnome->movePointer(onNotch) && waitUntil([&] { return bodyWidth() == 660; }, 5000);
    }

    // With FENLO_SCREENSHOT_DIR set, the screen as it is now is kept there.
    void keep(const char *name) const
    {
        if (const QString dir = qEnvironmentVariable("FENLO_SCREENSHOT_DIR"); !dir.isEmpty())
            gnome->screenshot(QStringLiteral("%1/%2.png").arg(dir, QLatin1String(name)));
    }

    // The tab buttons: 14 pixels in, 27 wide, 3 apart, in the top strip.
    QPoint tab(int index) const { return {panelLeft + 14 + index * 30 + 13, barHeight / 2}; }

    QTemporaryDir config;
    QProcess fenlo;
    static int barHeight;
};

int FenloOnGnomeEndToEndTest::barHeight = 0;

} // namespace

TEST_F(FenloOnGnomeEndToEndTest, TheNotchSitsOverTheTopBarAndTheClockMovesAside)
{
    ASSERT_TRUE(clockInTheMiddle(gnome->screenshot())) << "no clock in the middle before Fenlo";
    startFenlo();
    keep("gnome-collapsed");

    // With the clock left where it is, the notch covers it: Fenlo's panel is above the bar.
    stopFenlo();
    ASSERT_TRUE(waitUntil([&] { return clockInTheMiddle(gnome->screenshot()); }))
        << "the clock did not come back when Fenlo quit";
    {
        QSettings settings(config.filePath("fenlo/fenlo.ini"), QSettings::IniFormat);
        settings.setValue("fenlo.clockAside", false);
    }
    startFenlo(true);
    const QImage shot = gnome->screenshot();
    EXPECT_FALSE(clockInTheMiddle(shot)) << "the notch does not cover the top bar's middle";
    EXPECT_FALSE(clockAside(shot)) << "the clock moved though the setting is off";
}

TEST_F(FenloOnGnomeEndToEndTest, OpensUnderThePointerAndClosesOverAMaximisedWaylandWindow)
{
    GtkTestWindow::Options options;
    options.title = "A maximised window";
    options.maximized = true;
    options.colour = windowColour;
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady());
    startFenlo();
    EXPECT_EQ(bodyWidth(), 0);

    for (int round = 0; round < 2; ++round) {
        QElapsedTimer clock;
        ASSERT_TRUE(gnome->movePointer(onNotch));
        clock.start();
        qint64 began = 0;
        ASSERT_TRUE(waitForBody([](int width) { return width > 0; }, clock, began))
            << "never opened";
        EXPECT_LE(began, 500) << "the body began to show " << began << " ms after the pointer came";
        qint64 full = 0;
        ASSERT_TRUE(waitForBody([](int width) { return width == 660; }, clock, full));
        if (round == 0)
            keep("gnome-open");

        ASSERT_TRUE(gnome->movePointer(onTheWindow));
        clock.restart();
        qint64 closed = 0;
        ASSERT_TRUE(waitForBody([](int width) { return width == 0; }, clock, closed))
            << "never closed over the Wayland window";
        EXPECT_LE(closed, 1000) << "the body took " << closed << " ms to go";
        std::printf("began to open after %lld ms, full after %lld ms, gone after %lld ms\n",
                    static_cast<long long>(began), static_cast<long long>(full),
                    static_cast<long long>(closed));
    }
}

// A Wayland window goes full screen: the notch leaves it and opens under no resting pointer;
// once the window leaves full screen the notch is back and opens under it again.
TEST_F(FenloOnGnomeEndToEndTest, TheNotchLeavesAFullScreenWaylandWindowAndComesBack)
{
    GtkTestWindow::Options options;
    options.title = "A full-screen window";
    options.maximized = true;
    options.colour = windowColour;
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady());
    startFenlo();
    // Over the full-screen window the notch's place shows the window alone.
    const auto notchGone = [&] {
        const QImage shot = gnome->grab(QRect(notchLeft, 0, 190, barHeight));
        if (shot.isNull())
            return false;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xffffff) != windowColour)
                    return false;
        return true;
    };
    EXPECT_FALSE(notchGone());

    window.process().write("fullscreen\n");
    ASSERT_TRUE(window.waitToSay("fullscreen"));
    ASSERT_TRUE(waitUntil(notchGone, 5000)) << "the notch stayed over the full-screen window";
    ASSERT_TRUE(gnome->movePointer(onNotch));
    waitUntil([] { return false; }, 1000);
    EXPECT_TRUE(notchGone()) << "the pointer resting there opened the hidden notch";
    ASSERT_TRUE(gnome->movePointer(onTheWindow));

    window.process().write("unfullscreen\n");
    ASSERT_TRUE(window.waitToSay("unfullscreen"));
    EXPECT_TRUE(waitUntil([&] { return !notchGone(); }, 5000));
    ASSERT_TRUE(gnome->movePointer(onNotch));
    EXPECT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000))
        << "the notch that came back does not open";
    ASSERT_TRUE(gnome->movePointer(onTheWindow));
}

TEST_F(FenloOnGnomeEndToEndTest, WithTheSettingOffTheNotchStaysOverAFullScreenWaylandWindow)
{
    QSettings(config.filePath("fenlo/fenlo.ini"), QSettings::IniFormat)
        .setValue("fenlo.hideOverFullScreen", false);
    GtkTestWindow::Options options;
    options.title = "A full-screen window";
    options.maximized = true;
    options.colour = windowColour;
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady());
    startFenlo();
    window.process().write("fullscreen\n");
    ASSERT_TRUE(window.waitToSay("fullscreen"));
    // The notch's middle, below where the pointer or anything else might be drawn.
    const auto notchShows = [&] {
        const QImage shot = gnome->grab(QRect(notchLeft + 20, 2, 150, 10));
        return !shot.isNull() && blackRunWidth(shot, 5) == 150;
    };
    EXPECT_TRUE(waitUntil(notchShows, 3000)) << "the notch left though the setting keeps it";
    waitUntil([] { return false; }, 1000);
    EXPECT_TRUE(notchShows());
}

TEST_F(FenloOnGnomeEndToEndTest, AFileDraggedFromAWaylandWindowLandsOnTheShelf)
{
    QTemporaryDir files;
    const QString path = files.filePath("harbour.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a picture");
    }
    GtkTestWindow::Options options;
    options.title = "Files to drag";
    options.maximized = true;
    options.dragFiles = {path};
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady());
    startFenlo();

    ASSERT_TRUE(gnome->movePointer({700, 600}));
    ASSERT_TRUE(gnome->press());
    ASSERT_TRUE(gnome->movePointerAlong({760, 500}));
    ASSERT_TRUE(window.waitToSay("started")) << window.output().constData();
    // The drag reaches the notch: the panel opens on the files tab, and the drop lands there.
    ASSERT_TRUE(gnome->movePointerAlong(onNotch));
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; })) << "the drag did not open it";
    ASSERT_TRUE(gnome->movePointerAlong({960, barHeight + 100}, 8));
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(gnome->release());
    EXPECT_TRUE(waitUntil(
        [&] {
            QSettings settings(config.filePath("fenlo/fenlo.ini"), QSettings::IniFormat);
            return settings.value("fenlo.tray").toStringList().contains(path);
        },
        5000))
        << "not shelved; the source said: " << window.output().constData();
}

TEST_F(FenloOnGnomeEndToEndTest, CopiesInAWaylandWindowShowInTheClipboardTab)
{
    GtkTestWindow::Options options;
    options.title = "Copies";
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady());
    startFenlo();
    // Two copies, a poll apart, while Fenlo has no focus.
    ASSERT_TRUE(window.copy("the first copy"));
    waitUntil([] { return false; }, 1600);
    ASSERT_TRUE(window.copy("the second copy"));
    waitUntil([] { return false; }, 1600);
    const auto pasted = [&] {
        QProcess reader;
        reader.setProcessEnvironment(environment());
        reader.start("xclip", {"-selection", "clipboard", "-o"});
        reader.waitForFinished(3000);
        return reader.readAllStandardOutput();
    };
    ASSERT_EQ(pasted(), "the second copy");

    ASSERT_TRUE(openPanel()) << "never opened";
    // The clipboard tab, fifth in the bar; then the older copy, second in the list.
    ASSERT_TRUE(gnome->click(tab(4)));
    waitUntil([] { return false; }, 800);
    keep("gnome-clipboard");
    ASSERT_TRUE(gnome->click({900, barHeight + 80}));
    EXPECT_TRUE(waitUntil([&] { return pasted() == "the first copy"; }, 3000))
        << "the clipboard holds " << pasted().constData();
}

TEST_F(FenloOnGnomeEndToEndTest, TheMonitorListsAWaylandApplicationAndQuitsIt)
{
    GtkTestWindow::Options options;
    options.title = "A busy application";
    options.busy = true;
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady());
    startFenlo();
    ASSERT_TRUE(openPanel()) << "never opened";
    ASSERT_TRUE(gnome->click(tab(5)));
    // The busy window's process heads the list by CPU; its row alone shows a quit button, at
    // the right end of the list, being the one application among the heaviest processes.
    QPoint quit;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage shot = gnome->screenshot();
            if (shot.isNull())
                return false;
            for (int y = barHeight + 30; y < barHeight + 180; ++y) {
                for (int x = panelLeft + 660 - 40; x < panelLeft + 660 - 16; ++x) {
                    if (qGray(shot.pixel(x, y)) > 110) {
                        quit = {x + 3, y + 4};
                        return true;
                    }
                }
            }
            return false;
        },
        10000))
        << "no application with a quit button in the monitor";
    keep("gnome-monitor");
    ASSERT_TRUE(gnome->click(quit));
    EXPECT_TRUE(window.process().waitForFinished(10000)) << "the window did not close";
}

TEST_F(FenloOnGnomeEndToEndTest, WithoutTheExtensionTheUserIsToldAndThePanelStillCloses)
{
    ASSERT_TRUE(gnome->disableExtension(extension));
    ASSERT_TRUE(gnome->waitForExtensionState(extension, HeadlessGnome::ExtensionState::Disabled));
    GtkTestWindow::Options options;
    options.title = "A window under a panel without its extension";
    options.maximized = true;
    options.colour = windowColour;
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady());
    startFenlo(true);

    ASSERT_TRUE(gnome->waitForNotification("Fenlo needs its GNOME Shell extension", 15000));
    const QList<HeadlessGnome::Notification> shown = gnome->notifications();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().body.contains("gnome-extensions enable fenlo@fenlo.org"));

    ASSERT_TRUE(gnome->movePointerAlong(onNotch));
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
    QElapsedTimer clock;
    ASSERT_TRUE(gnome->movePointerAlong(onTheWindow, 4));
    clock.start();
    qint64 closed = 0;
    ASSERT_TRUE(waitForBody([](int width) { return width == 0; }, clock, closed))
        << "never closed without the extension";
    EXPECT_LE(closed, 3000) << "the body took " << closed << " ms to go";
}

TEST_F(FenloOnGnomeEndToEndTest, TurningTheExtensionOffPutsTheClockBack)
{
    startFenlo();
    ASSERT_TRUE(gnome->disableExtension(extension));
    ASSERT_TRUE(gnome->waitForExtensionState(extension, HeadlessGnome::ExtensionState::Disabled));
    // Back in the middle, under the notch while Fenlo runs, and in sight once it has quit.
    EXPECT_TRUE(waitUntil([&] { return !clockAside(gnome->screenshot()); }, 5000));
    stopFenlo();
    EXPECT_TRUE(waitUntil([&] { return clockInTheMiddle(gnome->screenshot()); }, 5000));
}

TEST_F(FenloOnGnomeEndToEndTest, TheExtensionLetsInNoOtherProgram)
{
    QProcess gdbus;
    gdbus.setProcessEnvironment(environment());
    gdbus.start("gdbus", {"call", "--session", "--dest", "org.fenlo.Shell", "--object-path",
                          "/org/fenlo/Shell", "--method", "org.fenlo.Shell.Windows"});
    ASSERT_TRUE(gdbus.waitForFinished(15000));
    EXPECT_NE(gdbus.exitCode(), 0);
    EXPECT_TRUE(gdbus.readAllStandardError().contains("org.fenlo.Shell.Error.AccessDenied"));
}

int main(int argc, char **argv)
{
    return runGnomeTests(argc, argv);
}
