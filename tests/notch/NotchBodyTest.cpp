// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchBodyItem.h"

#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QVariantAnimation>

namespace {

// Qt's animation timer, moved by hand a frame at a time instead of by the clock.
class SteppedAnimationDriver : public QAnimationDriver
{
public:
    SteppedAnimationDriver() { install(); }
    ~SteppedAnimationDriver() override { uninstall(); }
    qint64 elapsed() const override { return m_ms; }
    void step(int ms)
    {
        m_ms += ms;
        advance();
    }

private:
    qint64 m_ms = 0;
};

constexpr int frameMs = 16;

// Qt starts and stops its animation timer through queued calls, two deep.
void letTimersStartOrStop()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A body resting at the collapsed notch's size.
void placeCollapsed(NotchBodyItem &body)
{
    body.setTargetSize({190, 32});
    body.setTargetRadius(10);
    body.finishAnimation();
}

} // namespace

TEST(NotchBodyTest, OpensOnTheAnimationTimerOneStepAFrameBesideAFadeAndThenSleeps)
{
    SteppedAnimationDriver driver;
    NotchBodyItem body;
    placeCollapsed(body);
    letTimersStartOrStop();
    ASSERT_FALSE(body.isAnimating());
    ASSERT_FALSE(driver.isRunning());

    QSignalSpy shapes(&body, &NotchBodyItem::shapeChanged);
    body.setTargetSize({660, 222});
    body.setTargetRadius(24);
    // The content's fade runs on the same timer.
    QVariantAnimation fade;
    fade.setDuration(250);
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    QSignalSpy fadeSteps(&fade, &QVariantAnimation::valueChanged);
    fade.start();
    letTimersStartOrStop();
    ASSERT_TRUE(driver.isRunning());

    int frames = 0;
    while (body.isAnimating() && frames < 200) {
        const qsizetype shapesBefore = shapes.count();
        const qsizetype fadeBefore = fadeSteps.count();
        driver.step(frameMs);
        ++frames;
        EXPECT_EQ(shapes.count() - shapesBefore, 1) << "frame " << frames;
        if (fade.state() == QAbstractAnimation::Running)
            EXPECT_EQ(fadeSteps.count() - fadeBefore, 1) << "frame " << frames;
    }
    EXPECT_FALSE(body.isAnimating());
    EXPECT_EQ(body.implicitWidth(), 660);
    EXPECT_EQ(body.implicitHeight(), 222);
    EXPECT_EQ(body.radius(), 24);
    // The spring's own settling time, in frames: no frame drawn twice, none wasted.
    EXPECT_GE(frames * frameMs, 300);
    EXPECT_LE(frames * frameMs, 600);

    // At rest nothing ticks.
    letTimersStartOrStop();
    EXPECT_FALSE(driver.isRunning());
}

TEST(NotchBodyTest, TheCurveHoldsWhateverTheFramesTiming)
{
    const auto widthAfter = [](int stepMs, int totalMs) {
        SteppedAnimationDriver driver;
        NotchBodyItem body;
        placeCollapsed(body);
        body.setTargetSize({660, 222});
        letTimersStartOrStop();
        for (int ms = 0; ms < totalMs; ms += stepMs)
            driver.step(stepMs);
        return body.implicitWidth();
    };
    EXPECT_GT(widthAfter(16, 96), 300);
    // Steady frames or every other one dropped: the body is where the curve is.
    EXPECT_NEAR(widthAfter(16, 192), widthAfter(32, 192), 0.5);
    // A frame very late (the program was busy) moves it no more than 0.1 s of the curve.
    EXPECT_NEAR(widthAfter(1000, 1000), widthAfter(100, 100), 0.5);
}
