// SPDX-License-Identifier: GPL-3.0-or-later
// The real fenlo on its own X server with real drags between X clients: files dragged from
// another application onto the collapsed notch land on the shelf, a tile dragged out lands in
// another application, and the tile's menu takes the keyboard and gives it back.
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Xvfb's screen is 1280 wide and reserves no top strip: the notch is 190 × 24 at x 545 and
// the panel 660 × 214 at x 310.
const QRect panelArea(310, 0, 660, 214);
constexpr int notchRow = 10;
constexpr QRgb desktopColour = 0x5b7fa6;
constexpr int bodyRow = 180;

class ShelfEndToEndTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isRunning());
        ASSERT_TRUE(bus.isRunning());
        env = fenloEnvironment(bus.address(), display.display(), config.path(), "en");
        if (GetParam()) {
            compositor.setProcessEnvironment(env);
            compositor.start("xcompmgr", {});
            ASSERT_TRUE(waitUntil([&] { return root.compositing(); }, 5000));
        }
        const QDir dir(files.path());
        dir.mkdir("Holiday photos");
        for (const char *name : {"harbour.png", "notes.txt"}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        for (const char *name : {"Holiday photos", "harbour.png", "notes.txt"})
            paths.append(dir.filePath(name));

        target.setProcessEnvironment(env);
        target.start(DROP_TARGET, {});
        QByteArray ready;
        ASSERT_TRUE(waitUntil([&] {
            ready += target.readAllStandardOutput();
            return ready.contains('\n');
        }));
        targetWindow = ready.trimmed().split(' ').value(1);
    }

    void TearDown() override
    {
        for (QProcess *process : {&fenlo, &source, &target, &compositor}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }

    void startFenlo(const QStringList &tray = {})
    {
        if (!tray.isEmpty()) {
            QSettings store(storePath(), QSettings::IniFormat);
            store.setValue("fenlo.tray", tray);
        }
        fenlo.setProcessEnvironment(env);
        fenlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fenlo.start(FENLO_BINARY, {});
        ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 15000))
            << "the collapsed notch never showed";
    }

    QString storePath() const { return config.filePath("fenlo/fenlo.ini"); }
    // The tray as a new process would read it from disk.
    QStringList storedTray()
    {
        const QString copy = config.filePath(QString("copy-%1.ini").arg(++copies));
        QFile::copy(storePath(), copy);
        return QSettings(copy, QSettings::IniFormat).value("fenlo.tray").toStringList();
    }

    QImage panel() const { return root.grab(panelArea); }
    int notchWidth() const { return widthApartFrom(panel(), notchRow, desktopColour); }
    int bodyWidth() const { return blackRunWidth(panel(), bodyRow); }

    // The tiles' centres on screen.
    QList<QPoint> tiles() const
    {
        QList<QPoint> centres = tileCentres(panel());
        for (QPoint &centre : centres)
            centre += panelArea.topLeft();
        return centres;
    }

    void xdotool(const QStringList &args)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(10000);
    }
    // The menu's dark grey (a shade lighter than the tiles') beside and below the pointer,
    // where it hangs from.
    int menuPixels(QPoint pointer) const
    {
        const QImage shot = root.grab(QRect(pointer + QPoint(2, 2), QSize(120, 60)));
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                count += qRed(p) >= 0x28 && qRed(p) <= 0x38 && qGreen(p) == qRed(p) &&
                         qBlue(p) >= qRed(p) && qBlue(p) <= qRed(p) + 4;
            }
        return count;
    }
    QByteArray focusedWindow()
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", {"getwindowfocus"});
        tool.waitForFinished(5000);
        return tool.readAllStandardOutput().trimmed();
    }
    // A press at `from`, a move to `to` in small steps as a hand makes it, then a rest.
    void pressAndMove(QPoint from, QPoint to)
    {
        QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
        constexpr int steps = 24;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            args << "sleep"
                 << "0.02"
                 << "mousemove" << QString::number(at.x()) << QString::number(at.y());
        }
        xdotool(args);
    }
    // Small moves where the pointer is, so the drag source asks again what lies below.
    void wiggle(QPoint at)
    {
        xdotool({"mousemove", QString::number(at.x() + 3), QString::number(at.y() + 2), "sleep",
                 "0.1", "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep",
                 "0.1"});
    }
    // Opens the panel under a resting pointer and picks the files tab, the second button of
    // the tab bar.
    void openFilesTab()
    {
        xdotool({"mousemove", "640", "10"});
        ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
        xdotool({"mousemove", "367", "12", "click", "1"});
    }

    VirtualDisplay display;
    PrivateBus bus;
    ScreenReader root{display.display()};
    QTemporaryDir config, files;
    QStringList paths;
    QProcessEnvironment env;
    QProcess compositor, target, source, fenlo;
    QByteArray targetWindow;
    int copies = 0;
};

} // namespace

TEST_P(ShelfEndToEndTest, FilesDraggedOntoTheCollapsedNotchLandOnTheShelfInOrder)
{
    startFenlo();
    source.setProcessEnvironment(env);
    source.start(DRAG_SOURCE, QStringList{"540", "400", "200", "150"} + paths);
    ASSERT_TRUE(waitUntil([&] { return source.readAllStandardOutput().contains("ready"); }));
    ASSERT_EQ(bodyWidth(), 0);

    pressAndMove({640, 470}, {640, 10});
    // The heartbeat sees a drag reach the notch and opens the panel for it.
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000))
        << "the drag did not open the panel";
    wiggle({640, 10});
    xdotool({"mouseup", "1"});
    QByteArray ended;
    ASSERT_TRUE(waitUntil([&] {
        ended += source.readAllStandardOutput();
        return ended.contains("dropped");
    }));
    EXPECT_TRUE(ended.contains("dropped 1")) << "the panel refused the drop: " << ended.data();

    EXPECT_TRUE(waitUntil([&] { return storedTray() == paths; }))
        << "stored: " << storedTray().join(" | ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return tiles().size() == 3; }))
        << "the files tab shows " << tiles().size() << " tiles";
}

TEST_P(ShelfEndToEndTest, ATileDraggedOutDeliversItsFile)
{
    startFenlo(paths);
    openFilesTab();
    QList<QPoint> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = tiles()).size() == 3; }))
        << "the files tab shows " << shown.size() << " tiles";

    pressAndMove(shown[1], {640, 600});
    wiggle({640, 600});
    xdotool({"mouseup", "1"});
    QByteArray dropped;
    ASSERT_TRUE(waitUntil([&] {
        dropped += target.readAllStandardOutput();
        return dropped.contains("text ");
    })) << "nothing reached the application below";
    const QByteArray url = QUrl::fromLocalFile(paths[1]).toEncoded();
    EXPECT_TRUE(dropped.contains("url " + url + "\n")) << dropped.data();
    EXPECT_TRUE(dropped.contains("text " + paths[1].toUtf8().toPercentEncoding() + "\n"))
        << dropped.data();
    EXPECT_EQ(storedTray(), paths) << "dragging a tile out took it off the shelf";
}

TEST_P(ShelfEndToEndTest, TheTileMenuWorksFromTheKeyboardAndGivesTheFocusBack)
{
    startFenlo(paths);
    ASSERT_FALSE(targetWindow.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return focusedWindow() == targetWindow; }))
        << "the application below never had the keyboard";
    openFilesTab();
    QList<QPoint> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = tiles()).size() == 3; }));

    const QPoint tile = shown[2];
    xdotool({"mousemove", QString::number(tile.x()), QString::number(tile.y()), "click", "3"});
    ASSERT_TRUE(waitUntil([&] { return menuPixels(tile) > 500; })) << "no menu showed";
    // Up from the top wraps to the last entry, Remove from tray.
    xdotool({"key", "Up", "Return"});
    EXPECT_TRUE(waitUntil([&] { return storedTray() == paths.mid(0, 2); }))
        << "stored: " << storedTray().join(" | ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return tiles().size() == 2; }));
    EXPECT_EQ(bodyWidth(), 660) << "the panel closed under its menu";
    EXPECT_EQ(focusedWindow(), targetWindow) << "the keyboard did not go back";

    // Closed without a choice: the same.
    xdotool(
        {"mousemove", QString::number(shown[0].x()), QString::number(shown[0].y()), "click", "3"});
    ASSERT_TRUE(waitUntil([&] { return menuPixels(shown[0]) > 500; })) << "no menu showed";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return menuPixels(shown[0]) == 0; })) << "the menu stayed";
    EXPECT_EQ(focusedWindow(), targetWindow);
    EXPECT_EQ(storedTray(), paths.mid(0, 2));
}

INSTANTIATE_TEST_SUITE_P(Compositing, ShelfEndToEndTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "composited" : "plain"; });
