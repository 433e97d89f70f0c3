// The real fenlo as a native client of a headless sway, at scale 1 and 2: the notch is a layer
// over the desktop, opens under a resting pointer that only its own surface sees, closes when
// the pointer leaves, lets clicks beside it through to the window below, records what other
// programs copy though it never has the focus, and follows its output to a new size and scale.
#include "support/HeadlessSway.h"
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A 1280 × 800 output in logical pixels: the notch is 190 × 24 at x 545 and the panel
// 660 × 214 at x 310, as on an X server of that size.
const QSize outputSize(1280, 800);
const QRect panelArea(310, 0, 660, 214);
constexpr int notchRow = 10;
constexpr QRgb desktopColour = 0x5b7fa6;
constexpr int bodyRow = 180;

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
        ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 15000))
            << "the collapsed notch never showed";
    }

    void TearDown() override
    {
        for (QProcess *process : {&fenlo, &target}) {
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

    HeadlessSway sway{outputSize, GetParam()};
    PrivateBus bus;
    QTemporaryDir config;
    QProcessEnvironment env;
    QProcess target, fenlo;
};

} // namespace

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
    // At scale 2 the software scene graph draws four times the pixels of every frame, and on a
    // busy two-core machine the opening runs past half a second: only scale 1 is held to the
    // times the X11 panel keeps; both are printed.
    const bool timed = GetParam() == 1;
    if (timed)
        EXPECT_LE(opened, 500) << "the open body took " << opened << " ms to reach full width";

    ASSERT_TRUE(sway.moveCursor({640, 600}));
    clock.restart();
    qint64 closed = 0;
    // Closed once the body is gone; the spring's last settling into the notch is not timed.
    ASSERT_TRUE(waitForPanel([](const QImage &shot) { return blackRunWidth(shot, bodyRow) == 0; },
                             clock, closed))
        << "never closed";
    if (timed)
        EXPECT_LE(closed, 1000) << "the body took " << closed << " ms to go";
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
