// SPDX-License-Identifier: GPL-3.0-or-later
// Power supplies and backlights read from a pretend /sys laid out as the kernel lays it out.
#include "platform/linux/Sysfs.h"
#include "indicators/BatteryService.h"
#include "platform/Brightness.h"
#include "platform/PowerSources.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Puts one attribute file into the pretend tree, making the directories above it and ending the
// text with a line feed as the kernel does. Writing the same path again replaces the old text,
// which the tests use to change a value between two readings. A failed assertion leaves just this
// function: the test is marked as failed but its caller runs on.
void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text + '\n');
}

} // namespace

TEST(SysfsTest, LaptopBatteryWithChargerAndAMouse)
{
    QTemporaryDir root;
    const QString supplies = root.filePath("class/power_supply/");
    write(supplies + "AC/type", "Mains");
    write(supplies + "AC/online", "1");
    write(supplies + "BAT0/type", "Battery");
    write(supplies + "BAT0/status", "Charging");
    // 41500000 / 42000000 is 98.8%, which rounds to the 99 expected below; cutting off the
    // fraction would give 98.
    write(supplies + "BAT0/energy_now", "41500000");
    write(supplies + "BAT0/energy_full", "42000000");
    write(supplies + "hidpp_battery_0/type", "Battery");
    // The kernel marks the battery of a peripheral with the scope Device, and that is what keeps
    // this one out of the list.
    write(supplies + "hidpp_battery_0/scope", "Device");
    write(supplies + "hidpp_battery_0/capacity", "5");

    const auto sources = createSystemPowerSources(root.path());
    const auto list = sources->descriptions();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1) << "the mouse's battery is not the machine's";
    EXPECT_EQ(BatteryService::readingFrom(*list), (BatteryService::Reading{99, true, true}));

    write(supplies + "AC/online", "0");
    write(supplies + "BAT0/status", "Discharging");
    // Without energy_now the energy pair is incomplete, so the level has to come from capacity,
    // 57. The same sources object is asked again, which shows that the files are read anew on each
    // call.
    QFile::remove(supplies + "BAT0/energy_now");
    write(supplies + "BAT0/capacity", "57");
    EXPECT_EQ(BatteryService::readingFrom(*sources->descriptions()),
              (BatteryService::Reading{57, false, false}));
}

TEST(SysfsTest, DesktopWithoutSuppliesOrBacklight)
{
    QTemporaryDir root;
    const auto sources = createSystemPowerSources(root.path());
    // Without supplies the list is empty but present, and it gives the default reading.
    EXPECT_EQ(BatteryService::readingFrom(*sources->descriptions()), BatteryService::Reading{});
    const auto brightness = createSystemBrightness(root.path());
    EXPECT_FALSE(brightness->read());
    EXPECT_TRUE(brightness->watch()) << "without a backlight there is no change to wait for";
}

TEST(SysfsTest, FirstBacklightGivesBrightness)
{
    QTemporaryDir root;
    write(root.filePath("class/backlight/intel_backlight/brightness"), "240");
    write(root.filePath("class/backlight/intel_backlight/max_brightness"), "960");
    // This second backlight would read as 1.0, so the 0.25 below proves that the first by name was
    // taken.
    write(root.filePath("class/backlight/zz_other/brightness"), "1");
    write(root.filePath("class/backlight/zz_other/max_brightness"), "1");
    EXPECT_EQ(createSystemBrightness(root.path())->read(), 0.25f);

    // A maximum of zero gives no level. The other backlight still holds usable values, so this
    // also shows that the reader does not move on to it.
    write(root.filePath("class/backlight/intel_backlight/max_brightness"), "0");
    EXPECT_FALSE(createSystemBrightness(root.path())->read());
}

TEST(SysfsTest, BrightnessTextsBecomeALevelFromZeroToOne)
{
    // Numbers outside the range are clamped, 5000 of 960 to 1 and -240 to 0, while texts that are
    // no finite number and maxima of zero or less give no level. 1e308 / 1e-308 overflows in the
    // division though both texts are finite, and counts as full; 1e999 is already too large as a
    // text and is refused.
    const struct
    {
        QByteArray now, max;
        std::optional<float> level;
    } cases[] = {
        {"240", "960", 0.25f},
        {"240\n", " 960 ", 0.25f},
        {"0", "960", 0.0f},
        {"960", "960", 1.0f},
        {"5000", "960", 1.0f},
        {"-240", "960", 0.0f},
        {"nan", "960", std::nullopt},
        {"inf", "960", std::nullopt},
        {"-inf", "960", std::nullopt},
        {"240", "nan", std::nullopt},
        {"240", "inf", std::nullopt},
        {"240", "0", std::nullopt},
        {"240", "-960", std::nullopt},
        {"", "960", std::nullopt},
        {"12abc", "960", std::nullopt},
        {"1e308", "1e-308", 1.0f},
        {"1e999", "960", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sysfs::brightnessLevel(c.now, c.max), c.level)
            << c.now.toStdString() << " / " << c.max.toStdString();

    QTemporaryDir root;
    write(root.filePath("class/backlight/a/max_brightness"), "960");
    for (const auto &c : cases) {
        // The maximum is written once, as 960, so the rows with another maximum text are left to
        // the direct check above.
        if (c.max != "960")
            continue;
        // write adds a line feed, so the empty text becomes a file holding just that, and it must
        // still give no level.
        write(root.filePath("class/backlight/a/brightness"), c.now);
        EXPECT_EQ(createSystemBrightness(root.path())->read(), c.level) << c.now.toStdString();
    }
}

TEST(SysfsTest, IntegerTexts)
{
    // 9223372036854775807 is the largest qint64; one more must be refused, not wrapped round.
    // Negative numbers pass here, so their meaning is left to the caller: a capacity of -7 becomes
    // 0 in the battery test.
    const struct
    {
        QByteArray text;
        std::optional<qint64> value;
    } cases[] = {
        {"57", 57},
        {" 57\n", 57},
        {"-7", -7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"5.5", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sysfs::integer(c.text), c.value) << c.text.toStdString();
}

TEST(SysfsTest, BatteryCountsOutsideTheirMeaning)
{
    // The energy pair is tried first, then the charge pair, then capacity, and the result is held
    // between 0 and 100. With energy_full at -1 the charge pair decides: 3 of 6 is 50. The largest
    // qint64 against a full charge of 1 must give 100, although multiplying it by 100 would
    // overflow. Where nothing usable is left, the level is 0.
    const struct
    {
        QList<std::pair<const char *, QByteArray>> files;
        qint64 level;
    } cases[] = {
        {{{"capacity", "9223372036854775807"}}, 100},
        {{{"capacity", "-7"}}, 0},
        {{{"capacity", "250"}}, 100},
        // A gauge that knows no full charge gives way to the next pair.
        {{{"energy_now", "41500000"}, {"energy_full", "0"}, {"capacity", "41"}}, 41},
        {{{"energy_now", "41500000"},
          {"energy_full", "-1"},
          {"charge_now", "3"},
          {"charge_full", "6"}},
         50},
        {{{"energy_now", "41500000"}, {"energy_full", "0"}}, 0},
        {{{"energy_now", "41500000"}, {"capacity", "41"}}, 41},
        {{{"energy_now", "43000000"}, {"energy_full", "42000000"}}, 100},
        {{{"energy_now", "9223372036854775807"}, {"energy_full", "1"}}, 100},
        {{{"capacity", "nan"}}, 0},
        {{{"capacity", QByteArray(5000, '1')}}, 0},
    };
    for (const auto &c : cases) {
        // A new tree for each row, or files left by the row before could supply a missing value.
        QTemporaryDir root;
        const QString battery = root.filePath("class/power_supply/BAT0/");
        write(battery + "type", "Battery");
        for (const auto &[name, text] : c.files)
            write(battery + name, text);
        const auto list = createSystemPowerSources(root.path())->descriptions();
        ASSERT_TRUE(list);
        EXPECT_EQ(BatteryService::readingFrom(*list).level, c.level)
            << c.files.first().second.left(40).toStdString();
    }
}

TEST(SysfsTest, AttributesThatAreNoFilesReadAsAbsent)
{
    QTemporaryDir root;
    const QString supply = root.filePath("class/power_supply/BAT0/");
    write(supply + "type", "Battery");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(supply + "capacity").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(supply + "status"));
    const auto list = createSystemPowerSources(root.path())->descriptions();
    ASSERT_TRUE(list);
    EXPECT_EQ(BatteryService::readingFrom(*list), (BatteryService::Reading{0, false, false}));

    // The maximum is a good file, so the missing level can be due to nothing but the FIFO.
    write(root.filePath("class/backlight/a/max_brightness"), "960");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath("class/backlight/a/brightness")).constData(),
                       0600),
              0);
    EXPECT_FALSE(createSystemBrightness(root.path())->read());
}
