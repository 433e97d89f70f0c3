// SPDX-License-Identifier: GPL-3.0-or-later
// The camera watch on device nodes of a folder of the test's own, watched as /dev is: who holds
// one is found within a second of opening it and forgotten within a second of closing it, and
// the collapsed notch shows the green dot meanwhile.
#include "platform/Cameras.h"
#include "app/AppSettings.h"
#include "indicators/BatteryService.h"
#include "indicators/HUDService.h"
#include "indicators/PrivacyService.h"
#include "media/MusicService.h"
#include "notch/NotchRootHost.h"
#include "notch/NotchState.h"
#include "platform/linux/DeviceHolders.h"
#include "shelf/ClipboardService.h"
#include "shelf/FileTray.h"
#include "support/Fakes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

class CamerasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stand-in for a device node: the watch treats any file named like one the same.
        QFile node(dev.filePath("video0"));
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
        QFile other(dev.filePath("vhci"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }

    // A program that holds the node open until it is ended, as a video call would.
    void startHolder(QProcess &holder, const QString &path)
    {
        holder.start("sh", {"-c", "exec 3<\"$0\"; echo ready; exec sleep 60", path});
        ASSERT_TRUE(holder.waitForReadyRead(5000));
    }

    QTemporaryDir dev;
};

} // namespace

TEST_F(CamerasTest, FindsWhoHoldsANodeAndForgetsThemOnceItIsClosed)
{
    const auto cameras = createSystemCameras(dev.path());
    ASSERT_TRUE(cameras->watch(true));
    waitUntil([] { return false; }, 200); // the first look at who holds it
    EXPECT_TRUE(cameras->users().isEmpty());

    QProcess holder;
    QElapsedTimer clock;
    clock.start();
    startHolder(holder, dev.filePath("video0"));
    ASSERT_TRUE(waitUntil([&] { return !cameras->users().isEmpty(); }, 1000))
        << "the holder was not seen within a second";
    EXPECT_EQ(cameras->users().value(0).name, "sleep");
    EXPECT_EQ(cameras->users().value(0).pid, qint32(holder.processId()));

    holder.kill();
    holder.waitForFinished(3000);
    clock.restart();
    ASSERT_TRUE(waitUntil([&] { return cameras->users().isEmpty(); }, 1000))
        << "still in use a second after it was closed";
    std::printf("forgotten %lld ms after the holder ended\n", clock.elapsed());

    // Opening anything else in the folder is no camera.
    QProcess other;
    startHolder(other, dev.filePath("vhci"));
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(cameras->users().isEmpty());
    other.kill();
    other.waitForFinished(3000);
}

TEST_F(CamerasTest, AHolderThatCannotBeLookedIntoIsAProgramWithoutAName)
{
    const auto cameras = createSystemCameras(dev.path());
    ASSERT_TRUE(cameras->watch(true));
    // Fenlo's own holdings are not searched for: the opening alone tells that someone has it.
    const int fd = ::open(QFile::encodeName(dev.filePath("video0")).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(waitUntil([&] { return !cameras->users().isEmpty(); }, 1000));
    EXPECT_EQ(cameras->users().value(0), DeviceUser{});
    ::close(fd);
    EXPECT_TRUE(waitUntil([&] { return cameras->users().isEmpty(); }, 1000));
}

TEST_F(CamerasTest, ANodeAddedWhileWatchingIsWatchedAndStoppingLetsEverythingGo)
{
    const auto cameras = createSystemCameras(dev.path());
    ASSERT_TRUE(cameras->watch(true));
    QFile plugged(dev.filePath("video2"));
    ASSERT_TRUE(plugged.open(QIODevice::WriteOnly));
    plugged.close();
    waitUntil([] { return false; }, 100);
    QProcess holder;
    startHolder(holder, plugged.fileName());
    ASSERT_TRUE(waitUntil([&] { return !cameras->users().isEmpty(); }, 1000));

    cameras->watch(false);
    EXPECT_TRUE(cameras->users().isEmpty());
    holder.kill();
    holder.waitForFinished(3000);
}

TEST(DeviceHoldersTest, AnUnreadableOrMissingProcFolderFindsNobody)
{
    EXPECT_TRUE(DeviceHolders::holdersOf({"/dev/null"}, "/nonexistent", 0).isEmpty());
    EXPECT_TRUE(DeviceHolders::holdersOf({}, "/proc", 0).isEmpty());
    // Everyone holds /dev/null; whoever is found is named.
    const auto holders = DeviceHolders::holdersOf({"/dev/null"}, "/proc", 0);
    ASSERT_FALSE(holders.isEmpty());
    EXPECT_TRUE(std::any_of(holders.cbegin(), holders.cend(),
                            [](const DeviceUser &user) { return user.pid == ::getpid(); }));
}

// The green dot on the collapsed notch, drawn by the real views.
TEST_F(CamerasTest, TheCollapsedNotchShowsAGreenDotWhileACameraIsHeld)
{
    QTemporaryDir config;
    QSettings store(config.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    state.setNotchSize(QSizeF(190, 24));
    AppSettings settings(store);
    NoPlayers players;
    NoApplications applications;
    FakeClock clock;
    FakeTimers timers;
    FakePowerSources power;
    FakeAudio audio;
    FakeBrightness brightness;
    FakeReducedMotion motion;
    FakePasteboard pasteboard;
    MusicService music({players, applications, clock}, QString());
    BatteryService battery(power, timers);
    HUDService hud(audio, brightness, timers);
    ClipboardService clipboard(pasteboard);
    FileTray tray(store);
    const auto cameras = createSystemCameras(dev.path());
    PrivacyService privacy(audio, *cameras);
    privacy.setWatching(true);

    QQuickWindow window;
    window.setColor(QColor(0x5b, 0x7f, 0xa6));
    window.resize(int(NotchState::fullWidth), int(24 + NotchState::bodyHeight));
    SharedObjects objects;
    objects.state = &state;
    objects.music = &music;
    objects.battery = &battery;
    objects.settings = &settings;
    objects.hud = &hud;
    objects.clipboard = &clipboard;
    objects.clock = &clock;
    objects.reducedMotion = &motion;
    objects.tray = &tray;
    objects.privacy = &privacy;
    NotchRootHost host(window, objects);
    ASSERT_TRUE(host.root());
    window.show();

    // The right slot: 52 points at the right end of the widened body, centred in the window.
    const QRect rightSlot(330 + 95, 0, 52, 24);
    const auto greenPixels = [&] {
        const QImage shot = window.grabWindow();
        int count = 0;
        for (int y = rightSlot.top(); y <= rightSlot.bottom(); ++y)
            for (int x = rightSlot.left(); x <= rightSlot.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                count += qGreen(p) > 180 && qRed(p) < 90 && qBlue(p) < 130;
            }
        return count;
    };
    EXPECT_EQ(greenPixels(), 0);
    QProcess holder;
    startHolder(holder, dev.filePath("video0"));
    EXPECT_TRUE(waitUntil([&] { return greenPixels() > 20; }, 2000)) << "no green dot";
    if (const QString dir = qEnvironmentVariable("FENLO_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grabWindow().save(dir + QStringLiteral("/camera-in-use.png"));
    holder.kill();
    holder.waitForFinished(3000);
    EXPECT_TRUE(waitUntil([&] { return greenPixels() == 0; }, 2000)) << "the dot stayed";
}
