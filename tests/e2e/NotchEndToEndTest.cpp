// SPDX-License-Identifier: GPL-3.0-or-later
// The real fenlo on its own X server, with and without a compositing manager: the notch
// opens under a resting pointer, closes when it leaves, and lets clicks through while closed.
#include "support/Ink.h"
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/TestPlayer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Xvfb's screen is 1280 wide and reserves no top strip: the notch is 190 × 24 at x 545 and
// the panel 660 × 214 at x 310.
const QRect panelArea(310, 0, 660, 214);
constexpr int notchRow = 10;
// The click target's colour, behind the panel.
constexpr QRgb desktopColour = 0x5b7fa6;
// Below the tab content and above where the bottom corners begin.
constexpr int bodyRow = 180;
// The music tab's texts, within the panel: beside the cover, before the buttons.
const QRect textColumn(146, 38, 322, 162);

class NotchEndToEndTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isRunning());
        ASSERT_TRUE(bus.isRunning());
        env = fenloEnvironment(bus.address(), display.display(), config.path(), "en");
        // The machine's own system bus and its Bluetooth stay out of it.
        ASSERT_TRUE(systemBus.isRunning());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
        ASSERT_TRUE(pulse.isRunning());
        ASSERT_EQ(pulse.pactl({"set-sink-volume", "fenlo_test", "40%"}), 0);
        env.insert("PULSE_SERVER", pulse.address());
        if (GetParam()) {
            compositor.setProcessEnvironment(env);
            compositor.start("xcompmgr", {});
            ASSERT_TRUE(waitUntil([&] { return root.compositing(); }, 5000));
        }
        target.setProcessEnvironment(env);
        target.start(CLICK_TARGET, {});
        ASSERT_TRUE(waitUntil([&] { return target.readAllStandardOutput().contains("ready"); }));

        fenlo.setProcessEnvironment(env);
        fenlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fenlo.start(FENLO_BINARY, {});
        ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 15000))
            << "the collapsed notch never showed";
    }

    void TearDown() override
    {
        for (QProcess *process : {&fenlo, &target, &compositor}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }

    QImage panel() const { return root.grab(panelArea); }
    // The notch row holds indicator glyphs too: measure from edge to edge of what is not desktop.
    int notchWidth() const { return widthApartFrom(panel(), notchRow, desktopColour); }
    int bodyWidth() const { return blackRunWidth(panel(), bodyRow); }

    void xdotool(const QStringList &args)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(5000);
    }

    QString xdotoolOutput(const QStringList &args)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(5000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // Opens the panel, turns to the notes tab and clicks into the note; true once the panel
    // holds the keyboard.
    bool clickIntoTheNote()
    {
        xdotool({"mousemove", "640", "10"});
        if (!waitUntil([&] { return bodyWidth() == 660; }, 5000))
            return false;
        // The fourth tab button, in the top strip: 14 points in, 27 wide, 3 apart.
        xdotool(
            {"mousemove", QString::number(panelArea.x() + 14 + 3 * 30 + 13), "12", "click", "1"});
        waitUntil([] { return false; }, 500); // the tab's view is built
        xdotool({"mousemove", "450", "90", "click", "1"});
        const QString panelWindow = xdotoolOutput({"search", "--name", "^Fenlo$"});
        return waitUntil(
            [&] {
                const QString focus = xdotoolOutput({"getwindowfocus"});
                return !focus.isEmpty() && panelWindow.split('\n').contains(focus);
            },
            5000);
    }

    // Starts a program that takes the clipboard and never answers anyone who asks for it.
    bool takeClipboard(QProcess &hung)
    {
        hung.setProcessEnvironment(env);
        hung.start(HUNG_CLIPBOARD_OWNER, {});
        const bool ready =
            waitUntil([&] { return hung.readAllStandardOutput().contains("ready"); });
        // A poll has asked the owner by now, and would still be waiting if it waited.
        waitUntil([] { return false; }, 1500);
        return ready;
    }

    static void stop(QProcess &hung)
    {
        hung.kill();
        hung.waitForFinished(3000);
    }

    QVariant storedNote() const
    {
        return QSettings(config.filePath("fenlo/fenlo.ini"), QSettings::IniFormat)
            .value("fenlo.note");
    }

    VirtualDisplay display;
    PrivateBus bus;
    PrivateBus systemBus;
    PulseServer pulse;
    ScreenReader root{display.display()};
    QTemporaryDir config;
    QProcessEnvironment env;
    QProcess compositor, target, fenlo;
};

} // namespace

TEST_P(NotchEndToEndTest, TransparentAreaShowsAndPassesClicksThrough)
{
    const QImage shot = panel();
    EXPECT_EQ(shot.pixel(90, 100) & 0xffffff, desktopColour) << "the panel hides what lies below";

    xdotool({"mousemove", "400", "100", "click", "1"});
    QByteArray clicks;
    EXPECT_TRUE(waitUntil([&] {
        clicks += target.readAllStandardOutput();
        return clicks.contains("click 400 100");
    }));
}

TEST_P(NotchEndToEndTest, OpensUnderTheRestingPointerAndClosesWhenItLeaves)
{
    EXPECT_EQ(bodyWidth(), 0);

    QElapsedTimer clock;
    xdotool({"mousemove", "640", "10"});
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
    const qint64 opened = clock.elapsed();
    // Bounds far past the spring's own time, so that only a fault fails them (a delay misread, a
    // stalled main thread), not a busy machine; resident-cost measures how long it takes.
    EXPECT_LE(opened, 2000) << "the open body took " << opened << " ms to reach full width";

    xdotool({"mousemove", "640", "600"});
    clock.restart();
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 0 && notchWidth() == 190; }, 5000))
        << "never closed";
    const qint64 closed = clock.elapsed();
    EXPECT_LE(closed, 2000) << "the body took " << closed << " ms to return to the notch";
    std::printf("opened in %lld ms, closed in %lld ms\n", opened, closed);
}

// Fenlo picked from the menu while it runs: the running one shows its panel for a moment, the
// new start ends.
TEST_P(NotchEndToEndTest, ASecondStartShowsTheRunningPanelForAMoment)
{
    EXPECT_EQ(bodyWidth(), 0);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(FENLO_BINARY, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "the panel never showed";
    EXPECT_TRUE(waitUntil([&] { return bodyWidth() == 0; }, 10000)) << "the panel never closed";
    EXPECT_EQ(fenlo.state(), QProcess::Running);
}

// The tray's menu is drawn in the desktop's light palette, which neither the black panel nor
// the desktop colour behind it comes near.
int lightPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qRed(pixel) > 0xd0 && qGreen(pixel) > 0xd0 && qBlue(pixel) > 0xd0;
        }
    return count;
}

// Fenlo stays within reach on a desktop without a tray: a right click on the notch shows the
// tray's menu at the pointer, whether or not the panel has opened under the pointer meanwhile.
TEST_P(NotchEndToEndTest, ARightClickOnTheNotchShowsTheTrayMenuWhoseQuitEndsFenlo)
{
    const QRect belowThePointer(640, 12, 150, 40);
    ASSERT_EQ(lightPixels(root.grab(belowThePointer)), 0);
    xdotool({"mousemove", "640", "10", "click", "3"});
    ASSERT_TRUE(waitUntil([&] { return lightPixels(root.grab(belowThePointer)) > 1500; }))
        << "no menu at the pointer";
    if (const QString dir = qEnvironmentVariable("FENLO_SCREENSHOT_DIR"); !dir.isEmpty())
        root.grab(QRect(0, 0, 1280, 800))
            .save(QStringLiteral("%1/x11-notch-menu-%2.png").arg(dir).arg(GetParam()));

    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return lightPixels(root.grab(belowThePointer)) == 0; }))
        << "Escape left the menu";
    EXPECT_EQ(fenlo.state(), QProcess::Running);

    xdotool({"mousemove", "640", "10", "click", "3"});
    ASSERT_TRUE(waitUntil([&] { return lightPixels(root.grab(belowThePointer)) > 1500; }));
    // Up from nothing highlights the last entry, Quit Fenlo.
    xdotool({"key", "Up", "Return"});
    ASSERT_TRUE(waitUntil([&] { return fenlo.state() == QProcess::NotRunning; }, 10000))
        << "Quit Fenlo did not quit";
    EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fenlo.exitCode(), 0);
}

TEST_P(NotchEndToEndTest, VolumeChangeWidensTheNotchForOneAndAHalfSeconds)
{
    // Let the volume service take its first reading.
    waitUntil([] { return false; }, 500);
    ASSERT_EQ(notchWidth(), 190);
    QElapsedTimer clock;
    ASSERT_EQ(pulse.pactl({"set-sink-volume", "fenlo_test", "65%"}), 0);
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190 + 104; }, 3000))
        << "the volume indicator never showed";
    waitUntil([] { return false; }, 300); // the content fades in
    const QImage shot = panel();
    const auto litPixels = [&](int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            for (int y = 2; y < 22; ++y)
                count += qGray(shot.pixel(x, y)) > 128;
        return count;
    };
    // Speaker on the left slot, percentage on the right one.
    EXPECT_GT(litPixels(330 - 147, 330 - 95), 10);
    EXPECT_GT(litPixels(330 + 95, 330 + 147), 10);
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 4000));
    const qint64 shown = clock.elapsed();
    EXPECT_GE(shown, 1400);
    std::printf("the volume indicator showed for about %lld ms\n", shown);
}

// The bounds of the pixels of `colour` in `area`, exactly: a tooltip's ground.
QRect boundsOf(const QImage &image, QRect area, QRgb colour)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST_P(NotchEndToEndTest, ARecordingShowsTheOrangeDotAndTheHeaderNamesTheRecorder)
{
    constexpr QRgb orange = 0xff9f0a;
    // A microphone of its own: the null sink's monitor is no microphone.
    ASSERT_EQ(pulse.pactl({"load-module", "module-null-source", "source_name=fenlo_mic"}), 0);
    waitUntil([] { return false; }, 500);
    const QRect rightSlot(330 + 95, 0, 52, 24);
    ASSERT_EQ(pixelsNear(panel(), rightSlot, orange), 0);

    QTemporaryDir out;
    QProcess recorder;
    recorder.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    recorder.start("parecord", {"--device=fenlo_mic", out.filePath("take.wav")});
    ASSERT_TRUE(waitUntil([&] { return pixelsNear(panel(), rightSlot, orange) > 20; }, 3000))
        << "no orange dot";
    const qint64 shown = clock.elapsed();
    EXPECT_LE(shown, 1000) << "the dot took " << shown << " ms";
    EXPECT_TRUE(waitUntil([&] { return notchWidth() == 190 + 104; }, 2000));

    // Open, the header's dot names who records when the pointer rests on it.
    xdotool({"mousemove", "640", "10"});
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
    const QRect strip(0, 0, 660, 24);
    QPoint dot;
    ASSERT_TRUE(waitUntil([&] { return (dot = centreOf(panel(), strip, orange)).x() >= 0; }))
        << "no dot in the header";
    xdotool({"mousemove", QString::number(panelArea.x() + dot.x()), QString::number(dot.y())});
    QString read;
    const bool named = waitUntil(
        [&] {
            const QImage shot = panel();
            const QRect tip = boundsOf(shot, QRect(0, 24, 660, 40), 0x3a3a3c);
            if (tip.width() < 40)
                return false;
            read = recognisedLine(shot, tip.adjusted(2, 2, -2, -2));
            return read.contains("parecord");
        },
        8000);
    if (const QString dir = qEnvironmentVariable("FENLO_SCREENSHOT_DIR"); !dir.isEmpty())
        root.grab(QRect(0, 0, 1280, 800))
            .save(QStringLiteral("%1/x11-microphone-%2.png").arg(dir).arg(GetParam()));
    EXPECT_TRUE(named) << "the header read \"" << qPrintable(read) << "\"";

    xdotool({"mousemove", "640", "600"});
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 0; }, 5000)) << "never closed";
    ASSERT_TRUE(waitUntil([&] { return pixelsNear(panel(), rightSlot, orange) > 20; }, 3000));
    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(3000));
    clock.restart();
    ASSERT_TRUE(waitUntil([&] { return pixelsNear(panel(), rightSlot, orange) == 0; }, 3000))
        << "the dot stayed";
    const qint64 gone = clock.elapsed();
    EXPECT_LE(gone, 1000) << "the dot stayed " << gone << " ms after the recording ended";
    std::printf("the orange dot showed %lld ms after parecord started and went %lld ms after "
                "it ended\n",
                shown, gone);
}

// A headset connecting, on a BlueZ stand-in on the tests' own system bus.
TEST_P(NotchEndToEndTest, AHeadsetConnectingShowsItsNameAndBatteryForFourSeconds)
{
    QProcess bluez;
    bluez.setProcessEnvironment(env);
    bluez.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bluez.start("/usr/bin/python3", {BLUEZ_STAND_IN});
    ASSERT_TRUE(waitUntil([&] { return bluez.canReadLine(); }, 10000));
    ASSERT_EQ(bluez.readLine().trimmed(), "ready");
    const auto order = [&](const QVariantMap &what) {
        bluez.write(
            QJsonDocument(QJsonObject::fromVariantMap(what)).toJson(QJsonDocument::Compact) + '\n');
        return waitUntil([&] { return bluez.canReadLine(); }) && bluez.readLine().trimmed() == "ok";
    };
    const QString headset = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01";
    ASSERT_TRUE(order({{"op", "adapter"}, {"path", "/org/bluez/hci0"}}));
    ASSERT_TRUE(order({{"op", "device"},
                       {"path", headset},
                       {"address", "AA:BB:CC:DD:EE:01"},
                       {"name", "Harbour Buds"},
                       {"icon", "audio-headset"},
                       {"connected", false}}));
    ASSERT_TRUE(order({{"op", "battery"}, {"path", headset}, {"percentage", 80}}));
    waitUntil([] { return false; }, 500); // Fenlo reads what BlueZ has
    ASSERT_EQ(notchWidth(), 190) << "a device that was there before shows nothing";

    const auto connected = [&](bool on) {
        return order({{"op", "set"},
                      {"path", headset},
                      {"interface", "org.bluez.Device1"},
                      {"name", "Connected"},
                      {"value", on}});
    };
    ASSERT_TRUE(connected(true));
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190 + 260; }, 3000))
        << "the headset never showed";
    QElapsedTimer clock;
    clock.start();
    waitUntil([] { return false; }, 400); // the content fades in
    // Both slots are 130 wide beside the 190-point notch; the name on the left, the level right.
    const QImage shot = panel();
    if (const QString dir = qEnvironmentVariable("FENLO_SCREENSHOT_DIR"); !dir.isEmpty())
        root.grab(QRect(0, 0, 1280, 800))
            .save(QStringLiteral("%1/x11-bluetooth-%2.png").arg(dir).arg(GetParam()));
    const QString name = recognisedLine(shot, QRect(105 + 24, 2, 106, 20));
    const QString level = recognisedLine(shot, QRect(445, 2, 90, 20));
    EXPECT_TRUE(name.contains("Harbour Buds")) << "the name read \"" << qPrintable(name) << "\"";
    EXPECT_TRUE(level.contains("80%")) << "the level read \"" << qPrintable(level) << "\"";
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 6000)) << "it never went";
    const qint64 shown = clock.elapsed() + 400;
    EXPECT_GE(shown, 3500);
    EXPECT_LE(shown, 5500);
    std::printf("the headset showed for about %lld ms\n", shown);

    // Going shows too.
    ASSERT_TRUE(connected(false));
    EXPECT_TRUE(waitUntil([&] { return notchWidth() == 190 + 260; }, 3000))
        << "the disconnection never showed";
    bluez.closeWriteChannel();
    bluez.waitForFinished(3000);
}

TEST_P(NotchEndToEndTest, TagsInAPlayersTrackShowAsTheCharactersTheyAre)
{
    // A rich text that took effect would fetch the picture from here.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    TestPlayer player(bus.address(), "fenlotest");
    ASSERT_TRUE(player.isRegistered());
    player.setTrack(QString("<b>BOLD</b> <font color=\"red\">red</font> "
                            "<img src=\"http://127.0.0.1:%1/x.png\">")
                        .arg(listener.serverPort()),
                    {"<i>Ital</i> Artist"}, 215'000'000);
    player.setStatus("Playing");

    xdotool({"mousemove", "640", "10"});
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
    // Drawn literally, the title fills two lines and the artist's line follows.
    QList<InkBand> lines;
    ASSERT_TRUE(waitUntil(
        [&] {
            lines = inkBands(panel(), textColumn, 120);
            return lines.size() >= 3 && lines[1].width() > textColumn.width() * 0.8;
        },
        10000))
        << "the track never showed as literal text";
    waitUntil([] { return false; }, 300); // let a picture request reach the listener
    EXPECT_GT(lines[0].width(), textColumn.width() * 0.45);
    EXPECT_EQ(redPixels(panel(), textColumn), 0) << "a colour tag took effect";
    listener.waitForNewConnection(0);
    EXPECT_FALSE(listener.hasPendingConnections()) << "the picture named in the title was fetched";
}

TEST_P(NotchEndToEndTest, AClipboardOwnerThatNeverAnswersDoesNotStopTheHeartbeat)
{
    // Each takes the clipboard from the one before and never answers anyone who asks for it.
    QProcess first, second;

    ASSERT_TRUE(takeClipboard(first));
    QElapsedTimer clock;
    xdotool({"mousemove", "640", "10"});
    clock.start();
    const bool opened = waitUntil([&] { return bodyWidth() == 660; }, 8000);
    const qint64 openedAfter = clock.elapsed();

    // Now with the panel open, and every view in it.
    const bool tookAgain = takeClipboard(second);
    xdotool({"mousemove", "640", "600"});
    clock.restart();
    const bool closed = waitUntil([&] { return bodyWidth() == 0; }, 8000);
    const qint64 closedAfter = clock.elapsed();
    stop(first);
    stop(second);

    ASSERT_TRUE(opened) << "never opened";
    EXPECT_LE(openedAfter, 500) << "the open body took " << openedAfter << " ms";
    ASSERT_TRUE(tookAgain);
    ASSERT_TRUE(closed) << "never closed";
    EXPECT_LE(closedAfter, 1000) << "the body took " << closedAfter << " ms to close";
    std::printf("with a hung clipboard owner: opened in %lld ms, closed in %lld ms\n", openedAfter,
                closedAfter);
}

TEST_P(NotchEndToEndTest, AHungClipboardOwnerDoesNotHoldThePanelWhileTheNoteIsOpen)
{
    // Qt's text editors ask the clipboard whether they could paste whenever it changes.
    ASSERT_TRUE(clickIntoTheNote());
    QProcess hung;
    ASSERT_TRUE(takeClipboard(hung));
    xdotool({"mousemove", "640", "600"});
    QElapsedTimer clock;
    clock.start();
    const bool closed = waitUntil([&] { return bodyWidth() == 0; }, 8000);
    const qint64 closedAfter = clock.elapsed();
    stop(hung);

    ASSERT_TRUE(closed) << "never closed";
    EXPECT_LE(closedAfter, 1000) << "the body took " << closedAfter << " ms to close";
}

TEST_P(NotchEndToEndTest, ClickingACopiedTextPutsItBackOnTheClipboard)
{
    const auto xclip = [&](QProcess &process, const QStringList &args) {
        process.setProcessEnvironment(env);
        process.start("xclip", args);
    };
    // Two copies in another program, a poll apart; each xclip serves its copy until the next.
    QProcess copies[2];
    const char *texts[] = {"the first copy", "the second copy"};
    for (int i = 0; i < 2; ++i) {
        xclip(copies[i], {"-quiet", "-selection", "clipboard", "-i"});
        copies[i].write(texts[i]);
        copies[i].closeWriteChannel();
        waitUntil([] { return false; }, 1600);
    }
    const auto pasted = [&] {
        QProcess reader;
        xclip(reader, {"-o", "-selection", "clipboard"});
        reader.waitForFinished(3000);
        return reader.readAllStandardOutput();
    };
    ASSERT_EQ(pasted(), "the second copy");

    xdotool({"mousemove", "640", "10"});
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
    // The clipboard tab, fifth in the bar; then the older copy, second in the list.
    xdotool({"mousemove", "457", "12", "click", "1"});
    waitUntil([] { return false; }, 500);
    xdotool({"mousemove", "600", "104", "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return pasted() == "the first copy"; }, 3000))
        << "the clipboard holds " << pasted().constData();
    for (QProcess &copy : copies) {
        copy.kill();
        copy.waitForFinished(3000);
    }
}

TEST_P(NotchEndToEndTest, NoteTypedJustBeforeSigtermIsThereAfterARestart)
{
    QByteArray targetOutput;
    const auto targetSaw = [&](const char *line) {
        targetOutput += target.readAllStandardOutput();
        return targetOutput.contains(line);
    };
    // The keyboard starts with the window below.
    xdotool({"type", "a"});
    ASSERT_TRUE(waitUntil([&] { return targetSaw("key a"); }));
    const QString targetWindow = xdotoolOutput({"getwindowfocus"});

    const QString typed = "Buy milk, 2 eggs & tea (before 9:30)!";
    ASSERT_TRUE(clickIntoTheNote()) << "the panel never took the keyboard";
    xdotool({"type", "--delay", "15", typed});
    fenlo.terminate();
    ASSERT_TRUE(fenlo.waitForFinished(5000));
    EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(storedNote().toString(), typed);

    // The keyboard went to the root window when Fenlo ended; give it to the window below.
    xdotool({"windowfocus", "--sync", targetWindow});
    fenlo.start(FENLO_BINARY, {});
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 15000));
    ASSERT_TRUE(clickIntoTheNote()) << "the panel never took the keyboard again";
    xdotool({"key", "ctrl+End"});
    xdotool({"type", "+"});
    // Escape hands the keyboard back to the window that had it, and typing goes there.
    xdotool({"key", "Escape"});
    targetOutput.clear();
    ASSERT_TRUE(waitUntil([&] {
        xdotool({"type", "z"});
        return targetSaw("key z");
    })) << "the keyboard did not go back";
    fenlo.terminate();
    ASSERT_TRUE(fenlo.waitForFinished(5000));
    EXPECT_EQ(storedNote().toString(), typed + "+");
}

TEST_P(NotchEndToEndTest, SigtermEndsAStuckFenloWithinASecondAndTheLastEditIsKept)
{
    ASSERT_TRUE(clickIntoTheNote()) << "the panel never took the keyboard";
    xdotool({"type", "--delay", "15", "stored"});
    ASSERT_TRUE(waitUntil([&] { return storedNote().toString() == "stored"; }, 3000));

    // Another client grabs the X server right after an edit, before the edit's write falls due:
    // the heartbeat's next look at the pointer holds the main thread until the grab ends.
    QProcess grab;
    grab.setProcessEnvironment(env);
    grab.start(SERVER_GRAB, {});
    ASSERT_TRUE(waitUntil([&] { return grab.canReadLine(); })) << "the grabber never connected";
    grab.readLine();
    xdotool({"type", "--delay", "15", " and an edit"});
    waitUntil([] { return false; }, 100); // the keys are taken in
    grab.write("grab\n");
    ASSERT_TRUE(waitUntil([&] { return grab.canReadLine(); })) << "the server was never grabbed";
    waitUntil([] { return false; }, 1000);
    ASSERT_EQ(storedNote().toString(), "stored") << "the main thread was not held";

    QElapsedTimer clock;
    clock.start();
    fenlo.terminate();
    const bool ended = fenlo.waitForFinished(10000);
    const qint64 endedAfter = clock.elapsed();
    grab.kill();
    grab.waitForFinished(3000);
    ASSERT_TRUE(ended);
    std::printf("a stuck Fenlo ended %lld ms after SIGTERM\n", endedAfter);
    EXPECT_LE(endedAfter, 1000);
    EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fenlo.exitCode(), 0);
    EXPECT_EQ(storedNote().toString(), "stored and an edit");
}

INSTANTIATE_TEST_SUITE_P(Compositing, NotchEndToEndTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "composited" : "plain"; });
