// SPDX-License-Identifier: GPL-3.0-or-later
// The real fenlo as a native client of a headless sway, at scale 1 and 2: the notch is a layer
// over the desktop, opens under a resting pointer that only its own surface sees, closes when
// the pointer leaves, lets clicks beside it through to the window below, takes files dragged
// from a GTK window, records what other programs copy though it never has the focus, leaves a
// full-screen window, and follows its output to a new size and scale.
#include "support/HeadlessSway.h"
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/TrayWatcher.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// A 1280 × 800 output in logical pixels: the notch is 190 × 24 at x 545 and the panel
// 660 × 214 at x 310, as on an X server of that size.
const QSize outputSize(1280, 800);
const QRect panelArea(310, 0, 660, 214);
constexpr int notchRow = 10;
constexpr QRgb desktopColour = 0x5b7fa6;
constexpr int bodyRow = 180;
// Fenlo's own menu inside the panel hangs below the middle of the notch, in the panel's dark
// grey: its rows, within the panel area, and the middle of its last one, Quit Fenlo.
const QRect menuRows(260, 36, 140, 52);
constexpr QRgb menuColour = 0x2c2c2e;
const QPoint quitRow(640, 79);
// sway tiles the window below and the drag source side by side; a press here is on the source.
const QPoint onTheSource(960, 500);
constexpr QRgb sourceColour = 0xe09030;

class WaylandEndToEndTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (!sway.isRunning())
            GTEST_SKIP() << "no headless sway here: " << sway.error().toStdString();
        ASSERT_TRUE(bus.isRunning());
        env =
            sway.clientEnvironment(fenloEnvironment(bus.address(), QString(), config.path(), "en"));

        target.setProcessEnvironment(env);
        target.start(CLICK_TARGET, {});
        ASSERT_TRUE(waitUntil([&] { return target.readAllStandardOutput().contains("ready"); }));

        fenlo.setProcessEnvironment(env);
        fenlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fenlo.start(FENLO_BINARY, {});
        // The notch springs into place when it first shows, passing its width on the way:
        // settled once two grabs a moment apart agree.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (notchWidth() != 190)
                    return false;
                waitUntil([] { return false; }, 300);
                return notchWidth() == 190;
            },
            15000))
            << "the collapsed notch never showed";
    }

    void TearDown() override
    {
        for (QProcess *process : {&fenlo, &source, &target}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }

    QImage panel() const { return sway.grab(panelArea); }
    int notchWidth() const
    {
        const QImage shot = panel();
        return shot.isNull() ? -1 : widthApartFrom(shot, notchRow, desktopColour);
    }
    int bodyWidth() const
    {
        const QImage shot = panel();
        return shot.isNull() ? -1 : blackRunWidth(shot, bodyRow);
    }

    // Waits until the panel area, grabbed anew each time, satisfies `done`; `seenAfter` is when
    // the grab that first showed it began, on `clock`. A grab takes a good part of 0.1 s (grim
    // starts, waits for the next frame, encodes it): the state was shown no later than the
    // frame right after that moment.
    template <typename Predicate>
    bool waitForPanel(Predicate done, const QElapsedTimer &clock, qint64 &seenAfter)
    {
        return waitUntil(
            [&] {
                const qint64 before = clock.elapsed();
                const QImage shot = panel();
                if (shot.isNull() || !done(shot))
                    return false;
                seenAfter = before;
                return true;
            },
            5000);
    }

    // A GTK window on the compositor that offers two files for dragging, as a file manager
    // would.
    void startDragSource()
    {
        const QDir dir(files.path());
        for (const char *name : {"harbour.png", "notes.txt"}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            paths.append(file.fileName());
        }
        QProcessEnvironment gtk = env;
        gtk.insert("GDK_BACKEND", "wayland");
        // No GPU here, and no accessibility bus to look for.
        gtk.insert("GSK_RENDERER", "cairo");
        gtk.insert("NO_AT_BRIDGE", "1");
        source.setProcessEnvironment(gtk);
        source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's own Python, which has the GTK bindings, whatever else is first on the path.
        source.start("/usr/bin/python3", QStringList{GTK_DRAG_SOURCE} + paths);
        ASSERT_TRUE(waitUntil([&] { return said("ready"); }, 15000))
            << "the GTK window never showed";
        ASSERT_TRUE(waitUntil([&] {
            return (sway.grab(QRect(onTheSource, QSize(1, 1))).pixel(0, 0) & 0xffffff) ==
                   sourceColour;
        })) << "the GTK window is not where the drag begins";
    }

    // Whether the drag source has printed `line`, now or before.
    bool said(const QByteArray &line)
    {
        sourceOutput += source.readAllStandardOutput();
        return sourceOutput.split('\n').contains(line);
    }

    // The pointer device moves to `to` in small steps as a hand makes them, the compositor
    // passing each on as it comes.
    void moveAlong(QPoint from, QPoint to)
    {
        constexpr int steps = 16;
        for (int i = 1; i <= steps; ++i) {
            ASSERT_TRUE(sway.movePointer(from + (to - from) * i / steps));
            waitUntil([] { return false; }, 15);
        }
    }

    // A press on the drag source and a move onto the notch, which opens on the files tab for
    // the drag.
    void dragOntoTheNotch(QPoint notch)
    {
        startDragSource();
        ASSERT_EQ(bodyWidth(), 0);
        ASSERT_TRUE(sway.movePointer(onTheSource));
        ASSERT_TRUE(sway.pressPointer());
        ASSERT_NO_FATAL_FAILURE(moveAlong(onTheSource, notch));
        ASSERT_TRUE(waitUntil([&] { return said("started"); })) << "no drag began";
        // While a drag it takes is over it, the open body wears an outline, which at scale 2
        // covers an edge pixel on each side of the rows read here.
        ASSERT_TRUE(waitUntil([&] { return std::abs(bodyWidth() - 660) <= 2; }))
            << "the drag did not open the panel";
    }

    // Only the notch shows; the drag source around it is told apart by the notch's black.
    bool collapsedOverTheSource() const
    {
        const QImage shot = panel();
        return !shot.isNull() && blackRunWidth(shot, bodyRow) == 0 &&
               blackRunWidth(shot, notchRow) == 190;
    }

    // How much of the menu's grey shows where its rows belong.
    int menuPixels() const
    {
        const QImage shot = panel();
        int count = 0;
        for (int y = menuRows.top(); y <= menuRows.bottom() && !shot.isNull(); ++y)
            for (int x = menuRows.left(); x <= menuRows.right(); ++x)
                count += (shot.pixel(x, y) & 0xffffff) == menuColour;
        return count;
    }

    bool quitFromTheMenu()
    {
        return sway.moveCursor(quitRow) && sway.click() &&
               waitUntil([&] { return fenlo.state() == QProcess::NotRunning; }, 10000) &&
               fenlo.exitStatus() == QProcess::NormalExit && fenlo.exitCode() == 0;
    }

    QString storePath() const { return config.filePath("fenlo/fenlo.ini"); }
    // The tray as a new process would read it from disk.
    QStringList storedTray()
    {
        const QString copy = config.filePath(QString("copy-%1.ini").arg(++copies));
        QFile::copy(storePath(), copy);
        return QSettings(copy, QSettings::IniFormat).value("fenlo.tray").toStringList();
    }

    void screenshot(const char *name) const
    {
        if (const QString dir = qEnvironmentVariable("FENLO_SCREENSHOT_DIR"); !dir.isEmpty())
            sway.screenshot(
                QStringLiteral("%1/wayland-%2-x%3.png").arg(dir).arg(name).arg(GetParam()));
    }

    // Types `text` on a keyboard of its own that the seat gains for the while.
    bool type(const QString &text) const
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("wtype"), {text});
        return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    QString storedNote() const
    {
        return QSettings(storePath(), QSettings::IniFormat).value("fenlo.note").toString();
    }

    HeadlessSway sway{outputSize, GetParam()};
    PrivateBus bus;
    QTemporaryDir config, files;
    QStringList paths;
    QProcessEnvironment env;
    QProcess target, source, fenlo;
    QByteArray sourceOutput;
    int copies = 0;
};

} // namespace

// The panel draws in software into shared memory: nothing of a GPU driver is loaded for it (on
// a machine without a GPU that would be Mesa's software driver with LLVM, some 50 MB).
TEST_P(WaylandEndToEndTest, LoadsNoGpuDriver)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(fenlo.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"wayland-graphics-integration-client", "libEGL_mesa", "/dri/"})
        EXPECT_FALSE(mapped.contains(library)) << library << " is mapped";
}

TEST_P(WaylandEndToEndTest, CollapsedNotchHangsTopCentreWithTheDesktopAroundIt)
{
    const QImage shot = panel();
    // Notch coordinates within the panel area: x 235 to 424, rows 0 to 23.
    const struct
    {
        const char *where;
        QPoint at;
        bool black;
    } cases[] = {
        {"the notch's middle", {330, 12}, true},
        {"the notch's left edge", {236, 4}, true},
        {"the notch's right edge", {423, 4}, true},
        {"left of the notch", {232, 4}, false},
        {"right of the notch", {427, 4}, false},
        {"below the notch", {330, 27}, false},
        {"inside the rounded bottom-left corner", {235, 23}, false},
        {"inside the rounded bottom-right corner", {424, 23}, false},
        {"where the open panel would be", {90, 100}, false},
    };
    for (const auto &c : cases) {
        const QRgb pixel = shot.pixel(c.at) & 0xffffff;
        if (c.black)
            EXPECT_EQ(pixel, 0u) << c.where;
        else
            EXPECT_EQ(pixel, desktopColour) << c.where;
    }
}

TEST_P(WaylandEndToEndTest, OpensUnderTheRestingPointerAndClosesWhenItLeaves)
{
    EXPECT_EQ(bodyWidth(), 0);

    QElapsedTimer clock;
    ASSERT_TRUE(sway.moveCursor({640, 10}));
    clock.start();
    qint64 opened = 0;
    ASSERT_TRUE(waitForPanel([](const QImage &shot) { return blackRunWidth(shot, bodyRow) == 660; },
                             clock, opened))
        << "never opened";
    // At scale 2 the software scene graph draws four times the pixels of every frame: only scale
    // 1 is held to the X11 panel's bounds, which only a fault exceeds; both times are printed.
    const bool timed = GetParam() == 1;
    if (timed)
        EXPECT_LE(opened, 2000) << "the open body took " << opened << " ms to reach full width";

    ASSERT_TRUE(sway.moveCursor({640, 600}));
    clock.restart();
    qint64 closed = 0;
    // Closed once the body is gone; the spring's last settling into the notch is not timed.
    ASSERT_TRUE(waitForPanel([](const QImage &shot) { return blackRunWidth(shot, bodyRow) == 0; },
                             clock, closed))
        << "never closed";
    if (timed)
        EXPECT_LE(closed, 2000) << "the body took " << closed << " ms to go";
    qint64 settled = 0;
    EXPECT_TRUE(waitForPanel(
        [](const QImage &shot) { return widthApartFrom(shot, notchRow, desktopColour) == 190; },
        clock, settled))
        << "the notch never came back to its collapsed width";
    std::printf("scale %d: opened in %lld ms, closed in %lld ms\n", GetParam(), opened, closed);
}

TEST_P(WaylandEndToEndTest, AClickBesideTheCollapsedNotchReachesTheWindowBelow)
{
    // Just outside the margin in which the pointer counts as on the notch.
    for (const QPoint at : {QPoint(400, 100), QPoint(530, 10), QPoint(750, 10)}) {
        ASSERT_TRUE(sway.moveCursor(at));
        ASSERT_TRUE(sway.click());
        const QByteArray line = QStringLiteral("click %1 %2").arg(at.x()).arg(at.y()).toUtf8();
        QByteArray clicks;
        EXPECT_TRUE(waitUntil([&] {
            clicks += target.readAllStandardOutput();
            return clicks.contains(line);
        })) << "the window below got no click at "
            << at.x() << "," << at.y();
    }
    EXPECT_EQ(bodyWidth(), 0) << "the panel opened";
}

// The window below goes full screen: the notch leaves it, taking the pointer nowhere, so a
// click where it was reaches the window; it comes back when the window leaves full screen.
TEST_P(WaylandEndToEndTest, TheNotchLeavesAFullScreenWindowAndComesBack)
{
    ASSERT_TRUE(sway.swaymsg({"fullscreen", "enable"}));
    EXPECT_TRUE(waitUntil([&] { return notchWidth() == 0; }, 3000))
        << "the notch stayed over the full-screen window";
    ASSERT_TRUE(sway.moveCursor({640, 10}));
    ASSERT_TRUE(sway.click());
    QByteArray clicks;
    EXPECT_TRUE(waitUntil([&] {
        clicks += target.readAllStandardOutput();
        return clicks.contains("click 640 10");
    })) << "the hidden notch took the click";
    waitUntil([] { return false; }, 500);
    // The grab shows the pointer itself there: the open body is looked for below it.
    EXPECT_EQ(bodyWidth(), 0) << "the pointer resting there opened the hidden notch";

    ASSERT_TRUE(sway.moveCursor({640, 600}));
    ASSERT_TRUE(sway.swaymsg({"fullscreen", "disable"}));
    EXPECT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 3000))
        << "the notch never came back";
}

TEST_P(WaylandEndToEndTest, FilesDraggedFromAGtkWindowOntoTheNotchDropIntoTheTray)
{
    ASSERT_NO_FATAL_FAILURE(dragOntoTheNotch({640, 10}));
    // Over the open files tab, into its tray.
    const QPoint tray(640, 150);
    ASSERT_NO_FATAL_FAILURE(moveAlong({640, 10}, tray));
    screenshot("drag-over-files");
    ASSERT_TRUE(sway.releasePointer());
    ASSERT_TRUE(waitUntil([&] { return said("dropped") || sourceOutput.contains("cancelled"); }));
    EXPECT_TRUE(said("dropped")) << "the panel refused the drop: " << sourceOutput.data();

    EXPECT_TRUE(waitUntil([&] { return storedTray() == paths; }))
        << "stored: " << storedTray().join(" | ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return tileCentres(panel()).size() == 2; }))
        << "the files tab shows " << tileCentres(panel()).size() << " tiles";
    // The pointer rests in the panel after the drop, as after any other.
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(bodyWidth(), 660) << "the panel closed under the pointer";
    screenshot("dropped-in-tray");

    // The compositor gave the panel no pointer focus during the drag; leaving still closes it.
    ASSERT_NO_FATAL_FAILURE(moveAlong(tray, {640, 600}));
    EXPECT_TRUE(waitUntil([&] { return collapsedOverTheSource(); }))
        << "the panel stayed open after the pointer left";
}

TEST_P(WaylandEndToEndTest, ADragThatCrossesTheOpenPanelAndLeavesLetsItClose)
{
    ASSERT_NO_FATAL_FAILURE(dragOntoTheNotch({700, 10}));
    ASSERT_NO_FATAL_FAILURE(moveAlong({700, 10}, {700, 600}));
    ASSERT_TRUE(sway.releasePointer());
    ASSERT_TRUE(waitUntil([&] { return said("dropped") || sourceOutput.contains("cancelled"); }))
        << "the drag never ended";
    EXPECT_TRUE(waitUntil([&] { return collapsedOverTheSource(); }))
        << "the panel stayed open after the drag went elsewhere";
    EXPECT_TRUE(storedTray().isEmpty()) << "stored: " << storedTray().join(" | ").toStdString();

    // The panel answers the pointer as before.
    ASSERT_TRUE(sway.moveCursor({640, 10}));
    EXPECT_TRUE(waitUntil([&] { return bodyWidth() == 660; })) << "never opened again";
}

TEST_P(WaylandEndToEndTest, CopiesInOtherProgramsShowInTheClipboardTabAndGoBackWhenClicked)
{
    const auto run = [&](QProcess &process, const char *program, const QStringList &args) {
        process.setProcessEnvironment(env);
        process.start(program, args);
    };
    // Two copies in another program, a poll apart, while Fenlo has no focus; each wl-copy
    // serves its copy until the next.
    QProcess copies[2];
    const char *texts[] = {"the first copy", "the second copy"};
    for (int i = 0; i < 2; ++i) {
        run(copies[i], "wl-copy", {"--foreground"});
        copies[i].write(texts[i]);
        copies[i].closeWriteChannel();
        waitUntil([] { return false; }, 1600);
    }
    const auto pasted = [&] {
        QProcess reader;
        run(reader, "wl-paste", {"--no-newline"});
        reader.waitForFinished(3000);
        return reader.readAllStandardOutput();
    };
    ASSERT_EQ(pasted(), "the second copy");

    ASSERT_TRUE(sway.moveCursor({640, 10}));
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
    // The clipboard tab, fifth in the bar; then the older copy, second in the list.
    ASSERT_TRUE(sway.moveCursor({457, 12}));
    ASSERT_TRUE(sway.click());
    waitUntil([] { return false; }, 800);
    if (const QString dir = qEnvironmentVariable("FENLO_SCREENSHOT_DIR"); !dir.isEmpty())
        sway.screenshot(QStringLiteral("%1/wayland-clipboard-x%2.png").arg(dir).arg(GetParam()));
    ASSERT_TRUE(sway.moveCursor({600, 104}));
    ASSERT_TRUE(sway.click());
    EXPECT_TRUE(waitUntil([&] { return pasted() == "the first copy"; }, 3000))
        << "the clipboard holds " << pasted().constData();
    for (QProcess &copy : copies) {
        copy.kill();
        copy.waitForFinished(3000);
    }
}

TEST_P(WaylandEndToEndTest, TheNoteTakesTheKeyboardWhileTypedIntoAndGivesItBackOnEscapeAndCollapse)
{
    QByteArray targetOutput;
    const auto targetSaw = [&](const char *line) {
        targetOutput += target.readAllStandardOutput();
        return targetOutput.contains(line);
    };
    // A keyboard the seat keeps throughout: clients learn of a seat's first keyboard only after
    // its first keys have gone, so each typing's own keyboard comes as a second one.
    QProcess keyboard;
    keyboard.setProcessEnvironment(env);
    keyboard.start(QStringLiteral("wtype"), {"-s", "100000"});
    waitUntil([] { return false; }, 500);
    // The keyboard starts with the window below.
    ASSERT_TRUE(type("a"));
    ASSERT_TRUE(waitUntil([&] { return targetSaw("key a"); }))
        << "the window below has no keyboard";

    ASSERT_TRUE(sway.moveCursor({640, 10}));
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 660; }, 5000)) << "never opened";
    // The notes tab, fourth in the bar; then into the note.
    ASSERT_TRUE(sway.moveCursor({427, 12}));
    ASSERT_TRUE(sway.click());
    waitUntil([] { return false; }, 800);
    ASSERT_TRUE(sway.moveCursor({450, 90}));
    ASSERT_TRUE(sway.click());
    waitUntil([] { return false; }, 300);
    const QString typed = "Buy milk, 2 eggs & tea (before 9:30)!";
    ASSERT_TRUE(type(typed));
    EXPECT_TRUE(waitUntil([&] { return storedNote() == typed; }, 3000))
        << "the note holds \"" << storedNote().toStdString() << "\"";
    EXPECT_FALSE(targetSaw("key B")) << "the window below took the typing";
    screenshot("note");

    // Escape hands the keyboard back while the panel stays open; a click takes it again.
    QProcess escape;
    escape.setProcessEnvironment(env);
    escape.start(QStringLiteral("wtype"), {"-k", "Escape"});
    ASSERT_TRUE(escape.waitForFinished(5000));
    // Typed again until it arrives: the compositor hands the keyboard back only once Fenlo has
    // seen the Escape, and keys that reach the panel meanwhile go to no control.
    EXPECT_TRUE(waitUntil([&] { return type("y") && targetSaw("key y"); }))
        << "Escape kept the keyboard";
    ASSERT_TRUE(sway.click());
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(type("+"));
    EXPECT_TRUE(waitUntil([&] { return storedNote().endsWith("+"); }, 3000))
        << "the click did not take the keyboard again";

    // Collapsing hands the keyboard back to the window below.
    ASSERT_TRUE(sway.moveCursor({640, 600}));
    // The note covers the body's middle: closed is the notch alone again.
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 5000)) << "never closed";
    targetOutput.clear();
    EXPECT_TRUE(waitUntil([&] { return type("z") && targetSaw("key z"); }))
        << "the keyboard did not go back";
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(storedNote().toStdString(), (typed + "+").toStdString());
    keyboard.kill();
    keyboard.waitForFinished(3000);
}

// swaybar 1.7 draws no exported menus: it calls ContextMenu with where its icon was clicked.
// Its watcher starts after Fenlo, as a bar started later does. A window of its own would be
// tiled on sway, so the menu is drawn inside the panel, below the notch.
TEST_P(WaylandEndToEndTest, ATrayThatStartsLaterAndDrawsNoMenusGetsFenlosOwnInThePanel)
{
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), bus.address());
    ASSERT_TRUE(connection.isConnected());
    TrayWatcher watcher;
    ASSERT_TRUE(watcher.start(connection));
    ASSERT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }))
        << "the watcher that started after Fenlo never got the item";
    ASSERT_EQ(menuPixels(), 0);

    const QDBusMessage reply = watcher.click("ContextMenu", 1200, 790);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(waitUntil([&] { return menuPixels() > 3000; })) << "no menu below the notch";
    screenshot("tray-menu");
    EXPECT_TRUE(quitFromTheMenu()) << "Quit Fenlo did not end Fenlo with status 0";
}

TEST_P(WaylandEndToEndTest, ARightClickOnTheNotchShowsTheTrayMenu)
{
    ASSERT_TRUE(sway.moveCursor({640, 10}));
    ASSERT_TRUE(sway.click(3));
    ASSERT_TRUE(waitUntil([&] { return menuPixels() > 3000; })) << "no menu below the notch";
    screenshot("notch-menu");

    // A click beside it within the panel dismisses it, and the panel follows the pointer again.
    ASSERT_TRUE(sway.moveCursor({400, 150}));
    ASSERT_TRUE(sway.click());
    ASSERT_TRUE(sway.moveCursor({640, 600}));
    EXPECT_TRUE(waitUntil([&] { return menuPixels() == 0 && bodyWidth() == 0; }))
        << "the menu stayed, or held the panel open";
    EXPECT_EQ(fenlo.state(), QProcess::Running);

    ASSERT_TRUE(sway.moveCursor({640, 10}));
    ASSERT_TRUE(sway.click(3));
    ASSERT_TRUE(waitUntil([&] { return menuPixels() > 3000; }));
    EXPECT_TRUE(quitFromTheMenu()) << "Quit Fenlo did not end Fenlo with status 0";
}

INSTANTIATE_TEST_SUITE_P(Scale, WaylandEndToEndTest, ::testing::Values(1, 2),
                         [](const auto &info) { return "x" + std::to_string(info.param); });

// Where the notch belongs on an output: hung from the middle of its top edge.
QRect panelAreaOn(const QRect &output)
{
    return QRect(output.center().x() + 1 - panelArea.width() / 2, output.top(), panelArea.width(),
                 panelArea.height());
}

TEST_P(WaylandEndToEndTest, FollowsItsOutputToANewSizeAndScale)
{
    // From scale 1 to 2 or back, and from 1280 × 800 logical pixels to 1920 × 1080. (Sway 1.7's
    // headless outputs cannot be unplugged, and take no changes once a second one exists.)
    const int scale = 3 - GetParam();
    ASSERT_TRUE(sway.swaymsg({"output", "HEADLESS-1", "resolution",
                              QStringLiteral("%1x%2").arg(1920 * scale).arg(1080 * scale), "scale",
                              QString::number(scale)}));
    const QRect output = sway.outputGeometry("HEADLESS-1");
    ASSERT_EQ(output, QRect(0, 0, 1920, 1080));

    const QRect area = panelAreaOn(output);
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage shot = sway.grab(area);
            return !shot.isNull() && widthApartFrom(shot, notchRow, desktopColour) == 190 &&
                   QColor(shot.pixel(area.width() / 2, notchRow)) == Qt::black;
        },
        5000))
        << "no collapsed notch at the top centre of the changed output";
    ASSERT_TRUE(sway.moveCursor({output.center().x(), 10}));
    EXPECT_TRUE(waitUntil(
        [&] { return blackRunWidth(sway.grab(area), bodyRow) == panelArea.width(); }, 5000))
        << "the notch did not open under the pointer";
    ASSERT_TRUE(sway.moveCursor({output.center().x(), 900}));
    EXPECT_TRUE(waitUntil([&] { return blackRunWidth(sway.grab(area), bodyRow) == 0; }, 5000))
        << "the panel did not close";
}

namespace {

// A bar along the top of the screen, as many sway desktops have, in a colour of its own.
constexpr QRgb barColour = 0x8a3b2e;
const char topBar[] = "bar {\n"
                      "    position top\n"
                      "    colors {\n"
                      "        background #8a3b2e\n"
                      "    }\n"
                      "}\n";
// Beside the bar's workspace button.
const QPoint onTheBar(200, 1);

class WaylandBarEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!sway.isRunning())
            GTEST_SKIP() << "no headless sway here: " << sway.error().toStdString();
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(waitUntil([&] { return pixel(onTheBar) == barColour; }, 15000))
            << "the bar never showed";
        fenlo.setProcessEnvironment(sway.clientEnvironment(
            fenloEnvironment(bus.address(), QString(), config.path(), "en")));
        fenlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fenlo.start(FENLO_BINARY, {});
    }

    void TearDown() override
    {
        fenlo.terminate();
        fenlo.waitForFinished(3000);
    }

    QRgb pixel(const QPoint &at) const
    {
        const QImage shot = sway.grab(QRect(at, QSize(1, 1)));
        return shot.isNull() ? 0xff000001 : shot.pixel(0, 0) & 0xffffff;
    }

    HeadlessSway sway{outputSize, 1, QString::fromLatin1(topBar)};
    PrivateBus bus;
    QTemporaryDir config;
    QProcess fenlo;
};

} // namespace

// The notch belongs on the screen's top edge above any bar: its top row is the screen's first,
// and the pointer pushed against the edge opens it.
TEST_F(WaylandBarEndToEndTest, TheNotchHangsFromTheScreensTopEdgeOverABarAndTheEdgeOpensIt)
{
    int barHeight = 0;
    while (barHeight < 100 && pixel({onTheBar.x(), barHeight}) == barColour)
        ++barHeight;
    ASSERT_GE(barHeight, 10) << "the bar is too low to tell where the notch hangs";

    // Settled once two grabs a moment apart agree, as the notch springs into place.
    const auto topRowIsTheNotch = [&] {
        const QImage shot = sway.grab(panelArea);
        return !shot.isNull() && widthApartFrom(shot, 0, barColour) == 190 &&
               blackRunWidth(shot, 0) == 190;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!topRowIsTheNotch())
                return false;
            waitUntil([] { return false; }, 300);
            return topRowIsTheNotch();
        },
        15000))
        << "the screen's top row shows no collapsed notch (the bar is " << barHeight
        << " pixels high)";
    const QImage shot = sway.grab(panelArea);
    // Notch coordinates within the panel area: x 235 to 424, rows 0 to 23.
    EXPECT_EQ(shot.pixel(330, 23) & 0xffffff, 0u) << "the notch's bottom row";
    EXPECT_NE(shot.pixel(330, 24) & 0xffffff, 0u) << "below the notch";
    EXPECT_EQ(shot.pixel(232, 0) & 0xffffff, barColour) << "the bar left of the notch";

    ASSERT_TRUE(sway.moveCursor({outputSize.width() / 2, 0}));
    EXPECT_TRUE(
        waitUntil([&] { return blackRunWidth(sway.grab(panelArea), bodyRow) == 660; }, 5000))
        << "the pointer on the screen's top edge did not open the notch";
}
