// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchGeometry.h"

#include <gtest/gtest.h>

namespace {

// Checks how NotchGeometry::place turns a list of screens and a main-screen index into a screen
// choice, a notch size, a panel frame and a collapsed rectangle. The tests feed it ScreenInfo
// values, built by plainScreen where the screen has no notch, and compare the result with
// coordinates worked out by hand. The last test covers the hit check, contains, and how grown
// widens its area.
ScreenInfo plainScreen(QRectF frame, double reservedTop)
{
    return {frame, frame.adjusted(0, reservedTop, 0, 0)};
}

} // namespace

TEST(NotchGeometryTest, NotchedScreenMeasuresTheGapBetweenItsSideAreas)
{
    // Side areas of 400 and 420 leave 180 of the 1000 points, and the notch is 4 wider than that.
    // Both rectangles centre on the screen's middle, 500, not on the gap's, 490: 500 - 330 = 170
    // and 500 - 92 = 408.
    ScreenInfo notched{QRectF(0, 0, 1000, 700), QRectF(0, 32, 1000, 668), 32, 400.0, 420.0};
    const auto placed = NotchGeometry::place({notched}, 0);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->notchSize, QSizeF(184, 32));
    EXPECT_EQ(placed->panelFrame, QRectF(170, 0, 660, 222));
    EXPECT_EQ(placed->collapsedRect, QRectF(408, 0, 184, 32));

    // With one side width gone the gap cannot be measured, so the width falls back to 190.
    notched.rightAreaWidth.reset();
    EXPECT_EQ(NotchGeometry::place({notched}, 0)->notchSize, QSizeF(190, 32));
}

TEST(NotchGeometryTest, ScreenWithoutNotchUsesTheReservedTopStripAtLeast24High)
{
    const struct
    {
        double reservedTop;
        double height;
    } cases[] = {{24, 24}, {32, 32}, {0, 24}, {10, 24}};
    for (const auto &c : cases) {
        const auto placed =
            NotchGeometry::place({plainScreen({0, 0, 1280, 800}, c.reservedTop)}, 0);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->notchSize, QSizeF(190, c.height)) << c.reservedTop;
        EXPECT_EQ(placed->panelFrame, QRectF(310, 0, 660, c.height + 190)) << c.reservedTop;
    }
}

TEST(NotchGeometryTest, ChoosesTheNotchedScreenThenTheMainScreen)
{
    const ScreenInfo left = plainScreen({-1920, 0, 1920, 1080}, 30);
    const ScreenInfo primary = plainScreen({0, 0, 1280, 800}, 24);
    // The gap is 1512 - 600 - 600 = 312, hence 316 wide; index 2 wins although the main index is
    // 0.
    ScreenInfo notched{QRectF(1280, 0, 1512, 982), QRectF(1280, 37, 1512, 945), 37, 600.0, 600.0};

    // The secondary screen at negative x is the main one: centred on its own middle.
    auto placed = NotchGeometry::place({primary, left}, 1);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->screenIndex, 1);
    EXPECT_EQ(placed->panelFrame, QRectF(-960 - 330, 0, 660, 220));
    EXPECT_EQ(placed->collapsedRect, QRectF(-960 - 95, 0, 190, 30));

    placed = NotchGeometry::place({primary, left, notched}, 0);
    EXPECT_EQ(placed->screenIndex, 2);
    EXPECT_EQ(placed->notchSize, QSizeF(316, 37));

    // A main index that is out of range falls back to the first screen.
    EXPECT_EQ(NotchGeometry::place({left, primary}, 5)->screenIndex, 0);
    EXPECT_FALSE(NotchGeometry::place({}, -1));
}

TEST(NotchGeometryTest, EdgesNearerTheTopAndOnTheRightAreOutside)
{
    const QRectF rect(100, 0, 50, 20);
    EXPECT_TRUE(NotchGeometry::contains(rect, {100, 10}));  // left edge
    EXPECT_FALSE(NotchGeometry::contains(rect, {150, 10})); // right edge
    EXPECT_TRUE(NotchGeometry::contains(rect, {120, 20}));  // edge away from the top
    EXPECT_FALSE(NotchGeometry::contains(rect, {120, 0}));  // edge at the top
    // Growing by 6 moves the top edge above y = 0, so a point at the screen's very top counts as
    // inside.
    EXPECT_TRUE(NotchGeometry::contains(NotchGeometry::grown(rect, 6), {120, 0}));
}
