// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/HUDService.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <limits>

namespace {

// Pins down when a volume or brightness change is shown, for how long, and how unusable numbers
// are treated. Each good reading is compared with a kept reference: the first one only sets it,
// and a later one shows if it differs enough. Volume arrives through volumeChanged(), brightness
// through poll() or the fake's notify(). The two arguments of poll() switch volume and brightness
// on or off, and they also govern changes told of afterwards.
class HUDServiceTest : public ::testing::Test
{
protected:
    FakeAudio audio;
    FakeBrightness brightness;
    FakeTimers timers;
    HUDService hud{audio, brightness, timers};

    // The reading is stored before the signal goes out, because the service fetches it in answer
    // to the signal.
    void changeVolume(float level, bool muted = false)
    {
        audio.reading = VolumeReading{level, muted};
        audio.volumeChanged();
    }
};

} // namespace

TEST_F(HUDServiceTest, NothingShowsAtLaunch)
{
    audio.reading = VolumeReading{0.9f, true};
    brightness.level = 0.3f;
    hud.start();
    // Volume got its reference in start(), and this first poll does the same for brightness, so
    // neither has anything to differ from.
    hud.poll(true, true);
    EXPECT_FALSE(hud.kind());
    EXPECT_TRUE(hud.isListening());
}

TEST_F(HUDServiceTest, VolumeThresholdIsAThirtyTwoBitFloat)
{
    // A change of 0.005 must show and one of 0.004 must not. As a double, 0.005f is slightly below
    // 0.005, so comparing with a double limit would miss the second row. A change of muting shows
    // even at an equal level.
    const struct
    {
        float from, to;
        bool muted;
        bool shows;
    } cases[] = {
        {0.0f, 0.004f, false, false}, {0.0f, 0.005f, false, true},  {0.5f, 0.5f, true, true},
        {0.5f, 0.5f, false, false},   {0.3f, 0.297f, false, false}, {0.3f, 0.2f, false, true},
    };
    for (const auto &c : cases) {
        // These hide the fixture's fakes, so each case starts with a reference of its own.
        FakeAudio audio;
        FakeTimers timers;
        HUDService hud(audio, brightness, timers);
        audio.reading = VolumeReading{c.from, false};
        hud.start();
        audio.reading = VolumeReading{c.to, c.muted};
        audio.volumeChanged();
        EXPECT_EQ(hud.kind().has_value(), c.shows) << c.from << " -> " << c.to;
        if (c.shows) {
            EXPECT_EQ(hud.kind(), HUDKind::volume);
            EXPECT_EQ(hud.value(), double(c.to));
            EXPECT_EQ(hud.muted(), c.muted);
        }
    }
}

TEST_F(HUDServiceTest, DisabledVolumeIsReadButNotShown)
{
    hud.start();
    hud.poll(false, false);
    // The level is taken as the reference although nothing shows. Later 0.7 is compared with 0.9,
    // and switching on has no stored change to bring up.
    changeVolume(0.9f);
    EXPECT_FALSE(hud.kind());
    hud.poll(true, false);
    EXPECT_FALSE(hud.kind()) << "turning the setting on shows nothing by itself";
    changeVolume(0.7f);
    EXPECT_EQ(hud.kind(), HUDKind::volume);
}

TEST_F(HUDServiceTest, ShowsForOneAndAHalfSecondsAfterTheLastChange)
{
    hud.start();
    changeVolume(0.6f);
    timers.advance(1.0);
    // This restarts the time at 1.0 s, so the HUD lasts until 2.5 s. The check at 2.4 s would fail
    // if the first change's end at 1.5 s still counted.
    changeVolume(0.7f);
    timers.advance(1.4);
    EXPECT_EQ(hud.kind(), HUDKind::volume);
    timers.advance(0.1);
    EXPECT_FALSE(hud.kind());
    EXPECT_EQ(hud.value(), double(0.7f)) << "the value stays for the fade";
}

TEST_F(HUDServiceTest, BrightnessDriftShowsOnceItsTotalPassesTheThreshold)
{
    hud.start();
    brightness.level = 0.50f;
    hud.poll(true, true);
    // A step of 0.02 is too small to show, and it must not move the reference. From 0.50 to 0.54
    // is then 0.04, which shows. If each poll moved the reference, a slow drift would never be
    // seen.
    brightness.level = 0.52f;
    hud.poll(true, true);
    EXPECT_FALSE(hud.kind());
    brightness.level = 0.54f;
    hud.poll(true, true);
    EXPECT_EQ(hud.kind(), HUDKind::brightness);
    EXPECT_EQ(hud.value(), double(0.54f));
    EXPECT_FALSE(hud.muted());

    // Switched off, brightness is not read; back on, the old reference still counts.
    const int reads = brightness.reads;
    brightness.level = 0.9f;
    hud.poll(true, false);
    EXPECT_EQ(brightness.reads, reads);
    // Lets the earlier HUD run out, so the next one can only come from the new reading.
    timers.advance(2);
    hud.poll(true, true);
    EXPECT_EQ(hud.kind(), HUDKind::brightness);
    EXPECT_EQ(hud.value(), double(0.9f));
}

TEST_F(HUDServiceTest, NoBacklightNeverShowsBrightness)
{
    hud.start();
    brightness.level.reset();
    for (int i = 0; i < 3; ++i)
        hud.poll(true, true);
    EXPECT_FALSE(hud.kind());
}

TEST_F(HUDServiceTest, ReadFailureThenANewLevelShowsNothing)
{
    hud.start();
    // A failed reading drops the reference, so 0.9 sets a new one instead of counting as a jump.
    audio.reading.reset();
    audio.volumeChanged();
    changeVolume(0.9f);
    EXPECT_FALSE(hud.kind());
}

TEST_F(HUDServiceTest, DeviceSwitchComparesWithTheLastLevelAndListensOncePerDevice)
{
    hud.start();
    EXPECT_EQ(audio.listenedDevices, QList<quint32>{1});
    audio.switchDevice(2, {0.75f, false});
    EXPECT_EQ(hud.kind(), HUDKind::volume);
    EXPECT_EQ(hud.value(), double(0.75f));
    timers.advance(2);
    // The device is another one but the level is equal, so there is nothing to show. The list
    // checked at the end proves that going back to a known device adds no second listener.
    audio.switchDevice(1, {0.75f, false});
    EXPECT_FALSE(hud.kind());
    audio.switchDevice(3, {0.50f, false});
    EXPECT_EQ(hud.kind(), HUDKind::volume);
    timers.advance(2);
    audio.switchDevice(2, {0.50f, false});
    EXPECT_FALSE(hud.kind());
    EXPECT_EQ(audio.listenedDevices, (QList<quint32>{1, 2, 3}));
}

TEST_F(HUDServiceTest, WithoutListenersTheVolumeIsPolled)
{
    // Has to be set before start(), which is where listening is tried.
    audio.canListen = false;
    hud.start();
    EXPECT_FALSE(hud.isListening());
    audio.reading = VolumeReading{0.8f, false};
    EXPECT_FALSE(hud.kind());
    hud.poll(true, false);
    EXPECT_EQ(hud.kind(), HUDKind::volume);
}

TEST(HUDOutsideNumbersTest, OddBrightnessNeverStopsLaterChanges)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Values that are not finite are thrown away, while finite ones outside the range are held to
    // 0 to 1. 0.51 is ordinary but too near the 0.5 it is compared with.
    const struct
    {
        float odd;
        std::optional<double> shown; // what the odd reading itself shows
    } cases[] = {
        {nan, std::nullopt}, {-nan, std::nullopt}, {inf, std::nullopt},   {-inf, std::nullopt},
        {5.0f, 1.0},         {-2.5f, 0.0},         {0.51f, std::nullopt},
    };
    for (const auto &c : cases) {
        FakeAudio audio;
        FakeBrightness brightness;
        FakeTimers timers;
        HUDService hud(audio, brightness, timers);
        hud.start();
        // The odd reading as the very first one, then as a later one.
        brightness.level = c.odd;
        hud.poll(true, true);
        EXPECT_FALSE(hud.kind()) << c.odd;
        brightness.level = 0.5f;
        hud.poll(true, true);
        // A first reading of 5 counts as 1, so going to 0.5 has already shown. That HUD must be
        // gone before the odd value is tried again.
        timers.advance(2);
        brightness.level = c.odd;
        hud.poll(true, true);
        EXPECT_EQ(hud.kind().has_value(), c.shown.has_value()) << c.odd;
        if (c.shown)
            EXPECT_EQ(hud.value(), *c.shown) << c.odd;
        timers.advance(2);
        // Far enough from each reference that can be left: 0.5, 1 or 0. A NaN kept as the
        // reference would make each later difference NaN, which passes no threshold, and the HUD
        // would stay dark for good.
        brightness.level = 0.9f;
        hud.poll(true, true);
        EXPECT_EQ(hud.kind(), HUDKind::brightness) << "after " << c.odd;
        EXPECT_EQ(hud.value(), double(0.9f)) << "after " << c.odd;
        EXPECT_TRUE(std::isfinite(hud.value()));
    }
}

TEST(HUDOutsideNumbersTest, OddVolumeIsAFailedReadingAndShowsAsZeroToOne)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float level;
        std::optional<double> shown; // from 0.5
    } cases[] = {
        {nan, std::nullopt}, {inf, std::nullopt}, {-inf, std::nullopt},
        {1.5f, 1.0},         {-0.5f, 0.0},        {0.75f, 0.75},
    };
    for (const auto &c : cases) {
        FakeAudio audio;
        FakeBrightness brightness;
        FakeTimers timers;
        HUDService hud(audio, brightness, timers);
        hud.start();
        audio.reading = VolumeReading{c.level, false};
        audio.volumeChanged();
        EXPECT_EQ(hud.kind().has_value(), c.shown.has_value()) << c.level;
        if (c.shown)
            EXPECT_EQ(hud.value(), *c.shown) << c.level;
        timers.advance(2);
        // A failed reading voids the reference: the next good one only sets it again.
        audio.reading = VolumeReading{0.25f, false};
        audio.volumeChanged();
        // 1.5 was kept as 1, so 0.25 is a change and shows. After NaN there is nothing to compare
        // with, so it stays silent. Either way the reference is now 0.25 and 0.6 shows.
        EXPECT_EQ(hud.kind().has_value(), c.shown.has_value()) << "after " << c.level;
        audio.reading = VolumeReading{0.6f, false};
        audio.volumeChanged();
        EXPECT_EQ(hud.kind(), HUDKind::volume) << "after " << c.level;
        EXPECT_EQ(hud.value(), double(0.6f));
    }
}

TEST_F(HUDServiceTest, BrightnessToldOfShowsWithoutPolling)
{
    brightness.canWatch = true;
    // Read by start(), which makes it the reference for the 0.6 told of later.
    brightness.level = 0.5f;
    hud.start();
    EXPECT_TRUE(hud.isWatchingBrightness());
    const int reads = brightness.reads;
    hud.poll(true, true);
    EXPECT_EQ(brightness.reads, reads) << "nothing is read while the kernel tells of changes";
    brightness.level = 0.6f;
    brightness.notify();
    EXPECT_EQ(hud.kind(), HUDKind::brightness);
    EXPECT_EQ(hud.value(), double(0.6f));
    timers.advance(2);

    // Switched off, a change told of is not read; back on, it shows once against the old
    // reference.
    hud.poll(true, false);
    brightness.level = 0.9f;
    brightness.notify();
    EXPECT_FALSE(hud.kind());
    // This one poll does read, to catch up with what was told while brightness was off. The
    // following poll reads nothing again.
    hud.poll(true, true);
    EXPECT_EQ(hud.kind(), HUDKind::brightness);
    EXPECT_EQ(hud.value(), double(0.9f));
    const int afterwards = brightness.reads;
    hud.poll(true, true);
    EXPECT_EQ(brightness.reads, afterwards);
}
