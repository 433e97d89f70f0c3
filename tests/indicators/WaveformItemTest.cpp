// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/WaveformItem.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

// Checks the item without a window: first where its bars lie at the implicit size, then how the
// lit bar moves on. Stepping needs the item to be both animating and visible, so the second test
// takes away each condition in turn and expects the stepping to stop.
TEST(WaveformItem, BarsAreCentredAndShapedLikeAWave)
{
    WaveformItem wave;
    wave.setSize(QSizeF(wave.implicitWidth(), wave.implicitHeight()));
    const QList<QRectF> bars = wave.bars();
    ASSERT_EQ(bars.size(), WaveformItem::barCount);
    EXPECT_NEAR(bars.first().left(), 0, 1e-9);
    EXPECT_NEAR(bars.last().right(), wave.width(), 1e-9);
    // Bar 2 is the tallest and fills the whole height; the others are only held to the same centre
    // line.
    EXPECT_EQ(bars[2].height(), wave.height());
    for (const QRectF &bar : bars)
        EXPECT_NEAR(bar.center().y(), wave.height() / 2, 1e-9);
}

TEST(WaveformItem, StepsOnlyWhileAnimatingAndShown)
{
    WaveformItem wave;
    EXPECT_FALSE(wave.isStepping());
    for (int i = 0; i < WaveformItem::barCount; ++i)
        EXPECT_EQ(wave.barOpacity(i), 1.0) << "a still wave shows every bar";

    wave.setAnimating(true);
    EXPECT_TRUE(wave.isStepping());
    QSignalSpy stepped(&wave, &WaveformItem::litChanged);
    ASSERT_TRUE(stepped.wait(2000));
    // The first step lights bar 1, so bar 0 is already dim by then.
    EXPECT_EQ(wave.lit(), 1);
    for (int i = 0; i < WaveformItem::barCount; ++i)
        EXPECT_EQ(wave.barOpacity(i), i == 1 ? 1.0 : WaveformItem::dimOpacity);

    wave.setVisible(false);
    EXPECT_FALSE(wave.isStepping()) << "a hidden wave must not wake the program";
    // Animating was never switched off, so showing the item again is enough to resume.
    wave.setVisible(true);
    EXPECT_TRUE(wave.isStepping());
    wave.setAnimating(false);
    EXPECT_FALSE(wave.isStepping());
}
