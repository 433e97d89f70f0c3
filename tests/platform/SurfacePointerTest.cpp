// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/SurfacePointer.h"
#include "notch/HoverTracker.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Feeds a SurfacePointer the events a surface receives and checks what read() makes of them, first
// alone and then through HoverTracker. In the hover tests a tick is one read() passed straight to
// one step(), so the number and order of ticks decide the outcome. Both rectangles are centred on
// x = 640, which puts the (640, 10) used there inside the notch.
const QRectF notch(545, 0, 190, 24);
const QRectF panel(310, 0, 660, 214);
constexpr double openDelay = 0.3;

bool isFarOutside(const PointerReading &reading)
{
    return reading.position == SurfacePointer::farOutside;
}

} // namespace

TEST(SurfacePointerTest, ReadingsFollowWhatTheSurfaceSaw)
{
    using Feed = std::function<void(SurfacePointer &)>;
    const struct
    {
        const char *what;
        Feed feed;
        bool farOutside;
        QPointF position;
        bool primaryDown;
    } cases[] = {
        {"nothing seen yet", [](SurfacePointer &) {}, true, {}, false},
        {"motion inside",
         [](SurfacePointer &p) {
             p.moved({600, 10}, false);
         },
         false,
         {600, 10},
         false},
        {"press held outside the surface",
         [](SurfacePointer &p) {
             p.moved({600, 10}, true);
             // This point is outside the panel too (x below 310, y past 214), yet it must come
             // back unchanged with the button still down.
             p.moved({100, 500}, true);
         },
         false,
         {100, 500},
         true},
        {"left",
         [](SurfacePointer &p) {
             p.moved({600, 10}, true);
             p.left();
         },
         true,
         {},
         false},
        {"drag dropped",
         [](SurfacePointer &p) {
             p.dragMoved({600, 10});
             // Reading once makes the drag already reported before it leaves; the later read must
             // hold neither its position nor its button.
             p.read();
             p.dragLeft();
         },
         true,
         {},
         false},
    };
    for (const auto &c : cases) {
        SurfacePointer pointer;
        c.feed(pointer);
        const PointerReading reading = pointer.read();
        EXPECT_EQ(isFarOutside(reading), c.farOutside) << c.what;
        // Rows that expect farOutside leave position empty, so it is not compared for them.
        if (!c.farOutside)
            EXPECT_EQ(reading.position, c.position) << c.what;
        EXPECT_EQ(reading.primaryDown, c.primaryDown) << c.what;
    }
}

// The surface sees a drag only once it is over the notch; the hover rules must still see it
// arrive with the button held, and open on the files tab at once.
TEST(SurfacePointerTest, ADragArrivingOnTheNotchOpensTheFilesTab)
{
    SurfacePointer pointer;
    HoverTracker hover;
    const auto tick = [&] {
        const PointerReading r = pointer.read();
        return hover.step(false, r.position, r.primaryDown, notch, panel, openDelay);
    };
    // Gives the tracker a tick with the pointer away and the button up, so that the drag then
    // counts as an arrival.
    EXPECT_EQ(tick(), HoverAction::none);
    pointer.dragMoved({640, 10});
    EXPECT_EQ(tick(), HoverAction::none);
    // No event comes between these two ticks: the second read alone must carry the drag onto the
    // notch.
    EXPECT_EQ(tick(), HoverAction::expandOnFiles);

    // Moving on within the surface is the same drag, not a new arrival.
    SurfacePointer moving;
    moving.dragMoved({640, 10});
    // Uses up the arrival, so the next dragMoved continues a drag already read and its position
    // must show in the very next read.
    moving.read();
    moving.dragMoved({650, 12});
    EXPECT_EQ(moving.read().position, QPointF(650, 12));
}

TEST(SurfacePointerTest, ARestingPointerOpensAfterTheDelayAndLeavingCloses)
{
    SurfacePointer pointer;
    HoverTracker hover;
    bool expanded = false;
    const auto tick = [&] {
        const PointerReading r = pointer.read();
        const HoverAction action =
            hover.step(expanded, r.position, r.primaryDown, notch, panel, openDelay);
        // step() is told whether the panel is open, so the result of each tick has to be carried
        // into the next.
        if (action == HoverAction::expand)
            expanded = true;
        if (action == HoverAction::collapse)
            expanded = false;
        return action;
    };
    pointer.moved({640, 10}, false);
    EXPECT_EQ(tick(), HoverAction::none);
    EXPECT_EQ(tick(), HoverAction::none);
    EXPECT_EQ(tick(), HoverAction::expand);
    pointer.left();
    // Starting at 1 leaves one tick over: if the limit were 4, three ticks would give none and the
    // fourth collapse.
    for (int i = 1; i < HoverTracker::ticksAwayToCollapse; ++i)
        EXPECT_EQ(tick(), HoverAction::none) << i;
    EXPECT_EQ(tick(), HoverAction::collapse);
}
