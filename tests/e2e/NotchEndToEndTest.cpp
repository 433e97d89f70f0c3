// The real fenlo on its own X server, with and without a compositing manager: the notch
// opens under a resting pointer, closes when it leaves, and lets clicks through while closed.
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// Xvfb's screen is 1280 wide and reserves no top strip: the notch is 190 × 24 at x 545 and
// the panel 660 × 214 at x 310.
const QRect panelArea(310, 0, 660, 214);
constexpr int notchRow = 10;
// Below the tab content and above where the bottom corners begin.
constexpr int bodyRow = 180;

class NotchEndToEndTest : public ::testing::TestWithParam<bool>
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
    int notchWidth() const { return blackRunWidth(panel(), notchRow); }
    int bodyWidth() const { return blackRunWidth(panel(), bodyRow); }

    void xdotool(const QStringList &args)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(5000);
    }

    VirtualDisplay display;
    PrivateBus bus;
    ScreenReader root{display.display()};
    QTemporaryDir config;
    QProcessEnvironment env;
    QProcess compositor, target, fenlo;
};

} // namespace

TEST_P(NotchEndToEndTest, TransparentAreaShowsAndPassesClicksThrough)
{
    const QImage shot = panel();
    EXPECT_EQ(shot.pixel(90, 100) & 0xffffff, 0x5b7fa6u) << "the panel hides what lies below";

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
    EXPECT_LE(opened, 500) << "the open body took " << opened << " ms to reach full width";

    xdotool({"mousemove", "640", "600"});
    clock.restart();
    ASSERT_TRUE(waitUntil([&] { return bodyWidth() == 0 && notchWidth() == 190; }, 5000))
        << "never closed";
    const qint64 closed = clock.elapsed();
    EXPECT_LE(closed, 1000) << "the body took " << closed << " ms to return to the notch";
    std::printf("opened in %lld ms, closed in %lld ms\n", opened, closed);
}

INSTANTIATE_TEST_SUITE_P(Compositing, NotchEndToEndTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "composited" : "plain"; });
