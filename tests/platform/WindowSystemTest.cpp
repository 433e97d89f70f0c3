// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

using WindowSystem::Choice;
using WindowSystem::Session;

// Checks how decide() turns a session into a platform choice, and which desktop lists namesGnome()
// accepts. A platform the user chose leaves the chosen name empty; otherwise Wayland with
// layer-shell gives wayland and the other sessions xcb. On GNOME under Wayland the last flag is
// expected whenever X11 is used, be it decided or chosen by the user.
TEST(WindowSystemTest, TheSessionDecidesThePlatformUnlessTheUserChoseOne)
{
    const struct
    {
        const char *what;
        Session session;
        Choice choice;
    } cases[] = {
        {"X11 session", {"", false, false}, {"xcb", false}},
        {"layer-shell compositor", {"", true, true}, {"wayland", false}},
        {"compositor without layer-shell", {"", true, false}, {"xcb", true}},
        {"user chose X11 under Wayland", {"xcb", true, true}, {"", false}},
        {"user chose Wayland", {"wayland", true, false}, {"", false}},
        {"user chose offscreen", {"offscreen", false, false}, {"", false}},
        {"GNOME on Wayland", {"", true, false, true}, {"xcb", false, true}},
        {"GNOME on Wayland, user chose X11", {"xcb", true, false, true}, {"", false, true}},
        {"GNOME on Wayland, user chose Wayland", {"wayland", true, false, true}, {"", false}},
        {"GNOME on X11", {"", false, false, true}, {"xcb", false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowSystem::decide(c.session), c.choice) << c.what;
}

TEST(WindowSystemTest, GnomeIsFoundInTheCurrentDesktopsList)
{
    // One matching entry between the colons is enough, in either case of letters.
    for (const char *named : {"GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME", "gnome"})
        EXPECT_TRUE(WindowSystem::namesGnome(named)) << named;
    // GNOME-Flashback contains the word but must not match, so a plain substring search would fail
    // here.
    for (const char *other : {"", "KDE", "GNOME-Flashback", "sway:wlroots", "XFCE"})
        EXPECT_FALSE(WindowSystem::namesGnome(other)) << other;
}
