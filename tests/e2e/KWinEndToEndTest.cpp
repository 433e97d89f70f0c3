// SPDX-License-Identifier: GPL-3.0-or-later
// The real fenlo as a native client of KDE's compositor (KWin 5.27, the one with layer-shell
// version 3 and so no keyboard on demand), in a session of the test's own: the notch hangs from
// the screen's top edge over a panel, and the note hands the keyboard back to the window that
// had it.
#include "support/NestedKWin.h"
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

// A 1280 × 800 screen: the notch is 190 × 24 at x 545 and the panel 660 × 214 at x 310.
const QSize screenSize(1280, 800);
const QRect panelArea(310, 0, 660, 214);
constexpr int notchRow = 10;
constexpr int bodyRow = 180;
// Below the tabs and above what a tab shows, such as the note: black across the open panel.
constexpr int tabsGapRow = 30;
// The window below, which covers the screen in this colour.
constexpr QRgb targetColour = 0x5b7fa6;
// A panel of the desktop along the top edge, higher than the notch.
constexpr int barHeight = 30;
constexpr QRgb barColour = 0x8a3b2e;

class KWinEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        if (!kwin.isRunning())
            GTEST_SKIP() << "no nested KWin here: " << kwin.error().toStdString();
        env =
            kwin.clientEnvironment(fenloEnvironment(bus.address(), QString(), config.path(), "en"));
    }

    void TearDown() override
    {
        for (QProcess *process : {&fenlo, &target, &bar}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }

    // The window below, which holds the keyboard and reports the keys it gets.
    void startTarget()
    {
        target.setProcessEnvironment(env);
        target.start(CLICK_TARGET, {});
        const auto shown = [&] { return pixel({640, 400}) == targetColour; };
        ASSERT_TRUE(waitUntil(shown, 15000)) << "the window below never showed";
    }

    void startBar()
    {
        bar.setProcessEnvironment(env);
        bar.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bar.start(LAYER_BAR, {QString::number(barHeight),
                              QString::number(barColour, 16).rightJustified(6, '0')});
        const auto shown = [&] { return pixel({100, 1}) == barColour; };
        ASSERT_TRUE(waitUntil(shown, 15000)) << "the panel never showed";
    }

    // Started once the collapsed notch, 190 wide amid `around` on `row`, has settled: the notch
    // springs into place when it first shows, passing its width on the way.
    void startFenlo(int row, QRgb around)
    {
        fenlo.setProcessEnvironment(env);
        fenlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fenlo.start(FENLO_BINARY, {});
        const auto collapsed = [&] {
            const QImage shot = kwin.grab(panelArea);
            return !shot.isNull() && widthApartFrom(shot, row, around) == 190 &&
                   blackRunWidth(shot, row) == 190;
        };
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!collapsed())
                    return false;
                waitUntil([] { return false; }, 300);
                return collapsed();
            },
            15000))
            << "no collapsed notch on row " << row;
    }

    QRgb pixel(const QPoint &at) const
    {
        const QImage shot = kwin.grab(QRect(at, QSize(1, 1)));
        return shot.isNull() ? 0xff000001 : shot.pixel(0, 0) & 0xffffff;
    }
    int bodyWidth() const { return blackRunWidth(kwin.grab(panelArea), bodyRow); }
    bool isOpen() const { return blackRunWidth(kwin.grab(panelArea), tabsGapRow) == 660; }
    // Only the notch shows, amid the window below.
    bool isCollapsed() const
    {
        const QImage shot = kwin.grab(panelArea);
        return widthApartFrom(shot, notchRow, targetColour) == 190 &&
               blackRunWidth(shot, tabsGapRow) == 0;
    }

    // Whether the window below has reported `line`, now or before.
    bool targetSaw(const QByteArray &line)
    {
        targetOutput += target.readAllStandardOutput();
        return targetOutput.split('\n').contains(line);
    }

    QString storedNote() const
    {
        return QSettings(config.filePath("fenlo/fenlo.ini"), QSettings::IniFormat)
            .value("fenlo.note")
            .toString();
    }

    PrivateBus bus;
    NestedKWin kwin{screenSize, bus.address()};
    QTemporaryDir config;
    QProcessEnvironment env;
    QProcess target, fenlo, bar;
    QByteArray targetOutput;
};

} // namespace

// KWin keeps a layer that let go of an exclusive keyboard as its active window, so that keys
// would go nowhere until the user clicked a window: the note hands the keyboard back all the
// same, on Escape and when the panel collapses.
TEST_F(KWinEndToEndTest, TheNoteTakesTheKeyboardWhileTypedIntoAndGivesItBackOnEscapeAndCollapse)
{
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startFenlo(notchRow, targetColour));
    // The keyboard starts with the window below.
    ASSERT_TRUE(kwin.type("a"));
    ASSERT_TRUE(waitUntil([&] { return targetSaw("key a"); }))
        << "the window below has no keyboard";

    ASSERT_TRUE(kwin.moveCursor({640, 10}));
    ASSERT_TRUE(waitUntil([&] { return isOpen(); })) << "never opened";
    // The notes tab, fourth in the bar; then into the note.
    ASSERT_TRUE(kwin.moveCursor({427, 12}));
    ASSERT_TRUE(kwin.click());
    waitUntil([] { return false; }, 800);
    ASSERT_TRUE(kwin.moveCursor({450, 90}));
    ASSERT_TRUE(kwin.click());
    waitUntil([] { return false; }, 300);
    const QString typed = "Buy milk, 2 eggs & tea (before 9:30)!";
    ASSERT_TRUE(kwin.type(typed));
    EXPECT_TRUE(waitUntil([&] { return storedNote() == typed; }, 3000))
        << "the note holds \"" << storedNote().toStdString() << "\"";
    EXPECT_FALSE(targetSaw("key B")) << "the window below took the typing";

    // Escape hands the keyboard back while the panel stays open under the pointer.
    ASSERT_TRUE(kwin.key("Escape"));
    // Typed again until it arrives: keys that reach the panel before it has let go go to no
    // control.
    EXPECT_TRUE(waitUntil([&] { return kwin.type("y") && targetSaw("key y"); }))
        << "Escape kept the keyboard";
    EXPECT_TRUE(isOpen()) << "the panel closed under the pointer";
    // A click takes it again.
    ASSERT_TRUE(kwin.click());
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(kwin.type("+"));
    EXPECT_TRUE(waitUntil([&] { return storedNote().endsWith("+"); }, 3000))
        << "the click did not take the keyboard again";

    // Collapsing hands the keyboard back to the window below.
    ASSERT_TRUE(kwin.moveCursor({640, 600}));
    ASSERT_TRUE(waitUntil([&] { return isCollapsed(); })) << "never closed";
    targetOutput.clear();
    EXPECT_TRUE(waitUntil([&] { return kwin.type("z") && targetSaw("key z"); }))
        << "the keyboard did not go back";
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(storedNote().toStdString(), (typed + "+").toStdString());
}

// The notch belongs on the screen's top edge above the desktop's panel: its top row is the
// screen's first, and the pointer pushed against the edge opens it.
TEST_F(KWinEndToEndTest, TheNotchHangsFromTheScreensTopEdgeOverAPanelAndTheEdgeOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(startBar());
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startFenlo(0, barColour));
    const QImage shot = kwin.grab(panelArea);
    // Notch coordinates within the panel area: x 235 to 424, rows 0 to 23.
    EXPECT_EQ(shot.pixel(330, 23) & 0xffffff, 0u) << "the notch's bottom row";
    EXPECT_EQ(shot.pixel(330, 24) & 0xffffff, barColour) << "the panel below the notch";
    EXPECT_EQ(shot.pixel(232, 0) & 0xffffff, barColour) << "the panel left of the notch";

    ASSERT_TRUE(kwin.moveCursor({screenSize.width() / 2, 0}));
    EXPECT_TRUE(waitUntil([&] { return bodyWidth() == 660; }))
        << "the pointer on the screen's top edge did not open the notch";
}
