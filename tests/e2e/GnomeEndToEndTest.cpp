// SPDX-License-Identifier: GPL-3.0-or-later
// A headless GNOME Shell 43 of the tests' own, one for the whole suite: it starts with its top
// bar over the desktop and XWayland on a display no other X server of the machine can take,
// its pointer goes where it is moved and holds what is pressed, a GTK window shows maximised,
// its copies reach X11 and its files are dropped on an X11 window, notifications sent to the
// desktop are read back, and an extension can be switched off and on while it runs.
#include "support/GnomeSuite.h"
#include "support/HeadlessGnome.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

namespace {

constexpr QRgb windowColour = 0x3070c0;
const QString fenloExtension = QStringLiteral("fenlo@fenlo.org");

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 40;
}

int darkPixelsInRow(const QImage &image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += isDark(image.pixel(x, y));
    return count;
}

// The rows from the top that are dark for most of their width.
int topBarHeight(const QImage &image)
{
    int y = 0;
    while (y < image.height() && darkPixelsInRow(image, y) > image.width() * 8 / 10)
        ++y;
    return y;
}

} // namespace

class GnomeEndToEndTest : public GnomeSuite
{
protected:
    QProcessEnvironment clientEnvironment() const
    {
        return gnome->clientEnvironment(QProcessEnvironment::systemEnvironment());
    }
};

TEST_F(GnomeEndToEndTest, StartsOnTheDesktopWithItsTopBar)
{
    // In its own namespaces the shell takes the first display, whatever the machine runs.
    EXPECT_EQ(gnome->x11Display(), ":0");
    EXPECT_TRUE(QFile::exists(gnome->xauthority()));
    EXPECT_TRUE(QFile::exists(gnome->waylandSocket()));

    const QImage shot = gnome->screenshot();
    ASSERT_FALSE(shot.isNull()) << gnome->log().right(2000).toStdString();
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    const int bar = topBarHeight(shot);
    EXPECT_GE(bar, 20) << "no dark top bar";
    EXPECT_LE(bar, 40);
    // Below it the desktop, not the overview's dimmed background or a banner.
    EXPECT_LT(darkPixelsInRow(shot, 540), shot.width() / 10);
    EXPECT_LT(darkPixelsInRow(shot, bar + 30), shot.width() / 10)
        << "something hangs below the bar";
}

TEST_F(GnomeEndToEndTest, PointerGoesWhereItIsMovedAndHoldsWhatIsPressed)
{
    const QPoint points[] = {{100, 100}, {960, 5}, {0, 0}, {1919, 1079}, {1200, 700}};
    for (const QPoint &point : points) {
        EXPECT_TRUE(gnome->movePointer(point)) << point.x() << "," << point.y();
        EXPECT_EQ(gnome->pointer(), point);
    }
    // Off the stage it stops at the edge.
    EXPECT_FALSE(gnome->movePointer({2500, -40}));
    EXPECT_EQ(gnome->pointer(), QPoint(1919, 0));

    ASSERT_TRUE(gnome->movePointer({700, 600}));
    EXPECT_FALSE(gnome->buttonHeld(1));
    ASSERT_TRUE(gnome->press(1));
    EXPECT_TRUE(gnome->buttonHeld(1));
    ASSERT_TRUE(gnome->movePointerAlong({900, 650}));
    EXPECT_EQ(gnome->pointer(), QPoint(900, 650));
    EXPECT_TRUE(gnome->buttonHeld(1));
    ASSERT_TRUE(gnome->release(1));
    EXPECT_FALSE(gnome->buttonHeld(1));
}

TEST_F(GnomeEndToEndTest, GtkWindowShowsMaximisedAndCopiesToX11)
{
    GtkTestWindow::Options options;
    options.title = QStringLiteral("Harbour plans");
    options.appId = QStringLiteral("org.fenlo.tests.HarbourPlans");
    options.maximized = true;
    options.colour = windowColour;
    GtkTestWindow window(*gnome, options);
    ASSERT_TRUE(window.waitUntilReady()) << "the GTK window never showed";

    HeadlessGnome::Window shown;
    ASSERT_TRUE(gnome->waitForWindow(options.title, &shown));
    EXPECT_EQ(shown.appId, options.appId);
    EXPECT_EQ(shown.type, "normal");
    EXPECT_TRUE(shown.maximized);
    const QImage shot = gnome->screenshot();
    ASSERT_FALSE(shot.isNull());
    const int bar = topBarHeight(shot);
    EXPECT_EQ(shown.frame, QRect(0, bar, 1920, 1080 - bar));
    EXPECT_EQ(shot.pixel(960, 700) & 0xffffff, windowColour);
    EXPECT_EQ(shot.pixel(10, 1070) & 0xffffff, windowColour);
    EXPECT_GE(topBarHeight(shot), 20) << "the window covers the top bar";

    // A Wayland copy reaches XWayland's CLIPBOARD, where X11 programs read it.
    ASSERT_TRUE(window.copy(QStringLiteral("tide at 6:40"))) << "GTK never held the text";
    QString pasted;
    EXPECT_TRUE(waitUntil([&] {
        QProcess xclip;
        xclip.setProcessEnvironment(clientEnvironment());
        xclip.start("xclip", {"-selection", "clipboard", "-o"});
        pasted = xclip.waitForFinished(3000) ? QString::fromUtf8(xclip.readAllStandardOutput())
                                             : QString();
        return pasted == "tide at 6:40";
    })) << "X11 read '"
        << pasted.toStdString() << "'";
}

TEST_F(GnomeEndToEndTest, FileDraggedFromTheGtkWindowDropsOnAnX11Window)
{
    // An X11 window under the whole screen that takes file drops, as Fenlo's panel does.
    QProcess target;
    QProcessEnvironment x11 = clientEnvironment();
    x11.insert("QT_QPA_PLATFORM", "xcb");
    target.setProcessEnvironment(x11);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(DROP_TARGET, QStringList());
    QByteArray dropped;
    ASSERT_TRUE(waitUntil([&] {
        dropped += target.readAllStandardOutput();
        return dropped.startsWith("ready");
    })) << "the X11 window never showed";

    QTemporaryDir files;
    QFile file(files.filePath("harbour.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    GtkTestWindow::Options options;
    options.title = QStringLiteral("Drag source");
    options.size = QSize(400, 300);
    options.dragFiles = {file.fileName()};
    GtkTestWindow source(*gnome, options);
    ASSERT_TRUE(source.waitUntilReady()) << "the GTK window never showed";
    HeadlessGnome::Window shown;
    ASSERT_TRUE(gnome->waitForWindow(options.title, &shown));

    // Away from the window, over the X11 one.
    const QPoint drop(1500, 800);
    ASSERT_FALSE(shown.frame.contains(drop));
    ASSERT_TRUE(gnome->movePointer(shown.frame.center()));
    ASSERT_TRUE(gnome->press(1));
    ASSERT_TRUE(gnome->movePointerAlong(drop - QPoint(20, 20)));
    EXPECT_TRUE(source.waitToSay("started")) << "no drag began: " << source.output().toStdString();
    ASSERT_TRUE(gnome->movePointerAlong(drop, 4));
    ASSERT_TRUE(gnome->release(1));
    EXPECT_TRUE(waitUntil([&] {
        dropped += target.readAllStandardOutput();
        return dropped.contains("url " + QUrl::fromLocalFile(file.fileName()).toEncoded() + "\n");
    })) << "the X11 window took: "
        << dropped.toStdString();
    EXPECT_TRUE(source.waitToSay("finished")) << source.output().toStdString();
    target.terminate();
    target.waitForFinished(3000);
}

TEST_F(GnomeEndToEndTest, NotificationSentToTheDesktopIsReadBack)
{
    QProcess gdbus;
    gdbus.setProcessEnvironment(clientEnvironment());
    gdbus.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.Notifications",
                          "--object-path", "/org/freedesktop/Notifications", "--method",
                          "org.freedesktop.Notifications.Notify", "Fenlo", "0", "", "Timer done",
                          "The tea is ready <b>now</b>", "[]", "{}", "5000"});
    ASSERT_TRUE(gdbus.waitForFinished(15000));
    ASSERT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();

    ASSERT_TRUE(gnome->waitForNotification("Timer done"));
    const QList<HeadlessGnome::Notification> shown = gnome->notifications();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().body, "The tea is ready <b>now</b>");

    EXPECT_TRUE(gnome->clearNotifications());
    EXPECT_TRUE(gnome->notifications().isEmpty());
}

TEST_F(GnomeEndToEndTest, FenloExtensionRunsAndLetsInNoOtherProgram)
{
    EXPECT_EQ(gnome->extensionState(fenloExtension), HeadlessGnome::ExtensionState::Enabled)
        << gnome->extensionError(fenloExtension).toStdString();
    QProcess gdbus;
    gdbus.setProcessEnvironment(clientEnvironment());
    gdbus.start("gdbus", {"call", "--session", "--dest", "org.fenlo.Shell", "--object-path",
                          "/org/fenlo/Shell", "--method", "org.fenlo.Shell.Pointer"});
    ASSERT_TRUE(gdbus.waitForFinished(15000));
    EXPECT_NE(gdbus.exitCode(), 0);
    EXPECT_TRUE(gdbus.readAllStandardError().contains("org.fenlo.Shell.Error.AccessDenied"));
}

TEST_F(GnomeEndToEndTest, ExtensionIsSwitchedOffAndOnWhileTheShellRuns)
{
    const QString hooks = QStringLiteral("fenlo-test-hooks@tests.fenlo.org");
    EXPECT_EQ(gnome->extensionState(hooks), HeadlessGnome::ExtensionState::Enabled);
    EXPECT_EQ(gnome->extensionState(QStringLiteral("absent@tests.fenlo.org")),
              HeadlessGnome::ExtensionState::Uninstalled);

    ASSERT_TRUE(gnome->disableExtension(hooks));
    EXPECT_TRUE(gnome->waitForExtensionState(hooks, HeadlessGnome::ExtensionState::Disabled));
    EXPECT_EQ(gnome->pointer(), QPoint(-1, -1)) << "the hooks still answer";

    ASSERT_TRUE(gnome->enableExtension(hooks));
    ASSERT_TRUE(gnome->waitForExtensionState(hooks, HeadlessGnome::ExtensionState::Enabled))
        << gnome->extensionError(hooks).toStdString();
    EXPECT_TRUE(waitUntil([&] { return gnome->movePointer({400, 300}); }));
}

int main(int argc, char **argv)
{
    return runGnomeTests(argc, argv);
}
