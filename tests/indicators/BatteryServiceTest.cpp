// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/BatteryService.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks how power source descriptions become a level and two flags, and when plugging in raises a
// charge notice. Descriptions built by battery() go straight to readingFrom, or through the fake
// power sources, where notify() plays a change told by the system and refresh() a look of its own.
// Time moves only by the fake timers, so nothing waits. The list must be set before start(),
// because the reading found there is the one later changes are compared with. An invalid QVariant
// leaves its key out altogether.
QVariantMap battery(QVariant current, QVariant max, bool plugged = false, bool charging = false)
{
    QVariantMap description{{"Type", "InternalBattery"},
                            {"Is Charging", charging},
                            {"Power Source State", plugged ? "AC Power" : "Battery Power"}};
    if (current.isValid())
        description.insert("Current Capacity", current);
    if (max.isValid())
        description.insert("Max Capacity", max);
    return description;
}

class BatteryServiceTest : public ::testing::Test
{
protected:
    // Sets the list first and notifies second, so whoever is told reads the new state. The level
    // stays at 80, which leaves the charger as the only change.
    void plug(bool plugged)
    {
        power.list = QList<QVariantMap>{battery(80, 100, plugged, plugged)};
        power.notify();
    }

    FakePowerSources power;
    FakeTimers timers;
    BatteryService service{power, timers};
};

} // namespace

TEST(BatteryReadingTest, LevelAndFlagsFromTheDescriptions)
{
    using Reading = BatteryService::Reading;
    // The level is current of max in percent, halves rounded up: 4150 of 4200 is 98.8 and gives
    // 99, 1 of 200 is 0.5 and gives 1. With max zero or absent, current already is the percentage.
    // A string is no number and gives 0. Of two batteries the second supplies both level and
    // flags, and a UPS alone gives no level.
    const struct
    {
        QList<QVariantMap> list;
        Reading reading;
    } cases[] = {
        {{battery(4150, 4200)}, {99, false, false}},
        {{battery(3, 6)}, {50, false, false}},
        {{battery(1, 200)}, {1, false, false}},
        {{battery(995, 1000)}, {100, false, false}},
        {{battery(37, 0)}, {37, false, false}},
        {{battery(62, QVariant())}, {62, false, false}},
        {{battery(QVariant(), QVariant())}, {0, false, false}},
        {{battery("80", 100)}, {0, false, false}},
        {{battery(50, 100, true, true)}, {50, true, true}},
        {{battery(20, 100, true), battery(70, 100)}, {70, false, false}},
        {{{{"Type", "UPS"}, {"Current Capacity", 10}}}, {std::nullopt, false, false}},
        {{}, {std::nullopt, false, false}},
        {{{{"Type", "InternalBattery"}, {"Current Capacity", 40}}}, {40, false, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BatteryService::readingFrom(c.list), c.reading);
}

TEST(BatteryReadingTest, LevelStaysAPercentageWhateverTheCounts)
{
    // Multiplying either limit by 100 overflows a qint64, so the percentage cannot be worked out
    // by plain integer multiplication.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    // Results are held to 0 to 100. A max that is not positive makes current the percentage, so
    // least of least gives 0, not 100. An unsigned maximum must not wrap to -1: as current it
    // would give 0, as max it would give 50.
    const struct
    {
        QVariant current, max;
        qint64 level;
    } cases[] = {
        {most, 100, 100},
        {most, 1, 100},
        {most, most, 100},
        {1, most, 0},
        {least, 100, 0},
        {least, least, 0},
        {-7, 100, 0},
        {-7, QVariant(), 0},
        {41500000, 0, 100},
        {41500000, -5, 100},
        {-3, 0, 0},
        {4300, 4200, 100},
        {std::numeric_limits<quint64>::max(), 100, 100},
        {50, std::numeric_limits<quint64>::max(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BatteryService::readingFrom({battery(c.current, c.max)}).level, c.level)
            << c.current.toString().toStdString() << " of " << c.max.toString().toStdString();
}

TEST_F(BatteryServiceTest, ChargerAlreadyInAtLaunchRaisesNoNotice)
{
    power.list = QList<QVariantMap>{battery(80, 100, true, true)};
    service.start();
    EXPECT_TRUE(service.pluggedIn());
    EXPECT_TRUE(service.charging());
    EXPECT_FALSE(service.showChargeNotice());
    // Still plugged in is not the same as being connected, so a second look stays silent.
    service.refresh();
    EXPECT_FALSE(service.showChargeNotice());
}

TEST_F(BatteryServiceTest, ConnectingRaisesAFourSecondNotice)
{
    plug(false);
    service.start();
    plug(true);
    EXPECT_TRUE(service.pluggedIn());
    EXPECT_TRUE(service.showChargeNotice());
    timers.advance(3.9);
    EXPECT_TRUE(service.showChargeNotice());
    timers.advance(0.1);
    EXPECT_FALSE(service.showChargeNotice());
}

TEST_F(BatteryServiceTest, PullingHidesAtOnceAndAReconnectRestartsTheTime)
{
    plug(false);
    service.start();
    plug(true);
    timers.advance(1);
    plug(false);
    EXPECT_FALSE(service.showChargeNotice());
    timers.advance(1);
    // The first connection is at 0 s and this one at 2 s. At 4.5 s the first timer has run out but
    // must not hide the second notice, which lasts until 6 s.
    plug(true);
    timers.advance(2.5);
    EXPECT_TRUE(service.showChargeNotice()) << "the first timer is stale";
    timers.advance(1.5);
    EXPECT_FALSE(service.showChargeNotice());
}

TEST_F(BatteryServiceTest, DesktopWithoutBatteryAndMissingSnapshot)
{
    power.list = QList<QVariantMap>{};
    service.start();
    EXPECT_FALSE(service.level());
    EXPECT_FALSE(service.pluggedIn());
    // A battery without any capacity has level 0, unlike the empty list before it, which has no
    // level.
    power.list =
        QList<QVariantMap>{{{"Type", "InternalBattery"}, {"Power Source State", "AC Power"}}};
    service.refresh();
    EXPECT_EQ(service.level(), 0);
    // An empty optional is a failed look, not a machine without batteries, so the last reading is
    // kept.
    power.list.reset();
    service.refresh();
    EXPECT_EQ(service.level(), 0) << "no snapshot changes nothing";
}

TEST_F(BatteryServiceTest, WithoutNotificationsOnlyTheTickRefreshes)
{
    power.canWatch = false;
    plug(false);
    service.start();
    plug(true);
    EXPECT_FALSE(service.pluggedIn());
    service.refresh();
    EXPECT_TRUE(service.pluggedIn());
    EXPECT_TRUE(service.showChargeNotice());
}

TEST_F(BatteryServiceTest, LooksByItselfOnlyWhereTheSystemCannotTell)
{
    plug(false);
    service.start();
    EXPECT_TRUE(service.isWatching());
    EXPECT_EQ(timers.created, 0) << "nothing wakes while the system tells of changes";

    FakePowerSources silent;
    silent.canWatch = false;
    silent.list = QList<QVariantMap>{battery(80, 100, false, false)};
    // Shares the timers with the fixture's service, which is why the count had to be 0 before.
    BatteryService unwatched{silent, timers};
    unwatched.start();
    EXPECT_FALSE(unwatched.isWatching());
    ASSERT_EQ(timers.created, 1);
    EXPECT_EQ(timers.lastInterval, BatteryService::pollSeconds);
    // No notify() here: only the timer firing can bring the change in.
    silent.list = QList<QVariantMap>{battery(80, 100, true, true)};
    timers.fire();
    EXPECT_TRUE(unwatched.pluggedIn());
    EXPECT_TRUE(unwatched.showChargeNotice());
    unwatched.start();
    EXPECT_EQ(timers.created, 1) << "a second start adds no second timer";
}
