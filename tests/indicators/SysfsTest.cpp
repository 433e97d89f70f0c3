// Power supplies and backlights read from a pretend /sys laid out as the kernel lays it out.
#include "indicators/BatteryService.h"
#include "platform/Brightness.h"
#include "platform/PowerSources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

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
    write(supplies + "BAT0/energy_now", "41500000");
    write(supplies + "BAT0/energy_full", "42000000");
    write(supplies + "hidpp_battery_0/type", "Battery");
    write(supplies + "hidpp_battery_0/scope", "Device");
    write(supplies + "hidpp_battery_0/capacity", "5");

    const auto sources = createSystemPowerSources(root.path());
    const auto list = sources->descriptions();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1) << "the mouse's battery is not the machine's";
    EXPECT_EQ(BatteryService::readingFrom(*list), (BatteryService::Reading{99, true, true}));

    write(supplies + "AC/online", "0");
    write(supplies + "BAT0/status", "Discharging");
    QFile::remove(supplies + "BAT0/energy_now");
    write(supplies + "BAT0/capacity", "57");
    EXPECT_EQ(BatteryService::readingFrom(*sources->descriptions()),
              (BatteryService::Reading{57, false, false}));
}

TEST(SysfsTest, DesktopWithoutSuppliesOrBacklight)
{
    QTemporaryDir root;
    const auto sources = createSystemPowerSources(root.path());
    EXPECT_EQ(BatteryService::readingFrom(*sources->descriptions()), BatteryService::Reading{});
    EXPECT_FALSE(createSystemBrightness(root.path())->read());
}

TEST(SysfsTest, FirstBacklightGivesBrightness)
{
    QTemporaryDir root;
    write(root.filePath("class/backlight/intel_backlight/brightness"), "240");
    write(root.filePath("class/backlight/intel_backlight/max_brightness"), "960");
    write(root.filePath("class/backlight/zz_other/brightness"), "1");
    write(root.filePath("class/backlight/zz_other/max_brightness"), "1");
    EXPECT_EQ(createSystemBrightness(root.path())->read(), 0.25f);

    write(root.filePath("class/backlight/intel_backlight/max_brightness"), "0");
    EXPECT_FALSE(createSystemBrightness(root.path())->read());
}
