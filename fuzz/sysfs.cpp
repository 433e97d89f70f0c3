// SPDX-License-Identifier: GPL-3.0-or-later
// Power supplies and backlights under a pretend /sys whose files hold anything, read into the
// battery's reading and the brightness level.
#include "FuzzSupport.h"

#include "indicators/BatteryService.h"
#include "platform/Brightness.h"
#include "platform/PowerSources.h"
#include "platform/linux/Sysfs.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// What the kernel writes, so that runs reach past the first comparisons.
const char *const likely[] = {
    "Battery",
    "Mains",
    "USB",
    "System",
    "Device",
    "Charging",
    "Discharging",
    "Full",
    "0",
    "1",
    "100",
    "-1",
    "41500000",
    "9223372036854775807",
    "-9223372036854775808",
    "nan",
    "inf",
    "1e308",
    "  57\n",
    "",
};

// Gives one value from the list or up to 320 arbitrary bytes. Once the input is used up,
// ConsumeBool gives false and the random string is empty, so later calls still return, with empty
// contents.
std::string contents(FuzzedDataProvider &input)
{
    if (input.ConsumeBool())
        return input.PickValueInArray(likely);
    return input.ConsumeRandomLengthString(320);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);

    // The value parsers alone: numbers are finite, a level is within 0…1.
    const QByteArray first = QByteArray::fromStdString(contents(input));
    const QByteArray second = QByteArray::fromStdString(contents(input));
    if (const auto number = Sysfs::number(first))
        FUZZ_CHECK(std::isfinite(*number));
    // Compared only when both parsers accept the text. The integer is converted to double first,
    // so 9223372036854775807 is compared as 9223372036854775808, the nearest double.
    if (const auto integer = Sysfs::integer(first); integer && Sysfs::number(first))
        FUZZ_CHECK(double(*integer) == *Sysfs::number(first));
    if (const auto level = Sysfs::brightnessLevel(first, second))
        FUZZ_CHECK(*level >= 0 && *level <= 1);

    QDir root(fuzz::scratch().filePath(QStringLiteral("sys")));
    // Clears the tree of an earlier run. Otherwise a file not written this time would still be
    // read, and the result would depend on more than this input.
    root.removeRecursively();

    const char *supplyNames[] = {"AC", "BAT0", "BAT1", "hidpp_battery_0"};
    const char *supplyFiles[] = {"type",       "online",      "scope",
                                 "status",     "energy_now",  "energy_full",
                                 "charge_now", "charge_full", "capacity"};
    // The upper bound is the length of supplyNames and must not exceed it. The count takes names
    // from the front: 2 makes AC and BAT0.
    const int supplies = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < supplies; ++i) {
        const QString folder =
            root.filePath(QStringLiteral("class/power_supply/")) + QLatin1String(supplyNames[i]);
        // The folder is made before any file is chosen, so a supply with no files at all also
        // occurs.
        QDir().mkpath(folder);
        for (const char *file : supplyFiles) {
            // Each file is left out on false, so the readers meet missing attributes as well as
            // malformed ones, in any combination.
            if (input.ConsumeBool())
                fuzz::writeFile(folder + QLatin1Char('/') + QLatin1String(file),
                                QByteArray::fromStdString(contents(input)));
        }
    }
    // Gives panel0 and panel1 at most, each with either, both or neither of its two files.
    const int backlights = input.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < backlights; ++i) {
        const QString folder = root.filePath(QStringLiteral("class/backlight/panel%1").arg(i));
        QDir().mkpath(folder);
        for (const char *file : {"brightness", "max_brightness"}) {
            if (input.ConsumeBool())
                fuzz::writeFile(folder + QLatin1Char('/') + QLatin1String(file),
                                QByteArray::fromStdString(contents(input)));
        }
    }

    const auto descriptions = createSystemPowerSources(root.path())->descriptions();
    // A list must come back even when there is nothing to describe: with no supplies and no
    // backlights chosen, the root folder itself does not exist.
    FUZZ_CHECK(descriptions);
    const BatteryService::Reading reading = BatteryService::readingFrom(*descriptions);
    // The battery level is a percentage, 0 to 100, while the brightness below is a fraction, 0 to
    // 1. Either may be absent, which passes.
    if (reading.level)
        FUZZ_CHECK(*reading.level >= 0 && *reading.level <= 100);
    if (const auto level = createSystemBrightness(root.path())->read())
        FUZZ_CHECK(*level >= 0 && *level <= 1);
    return 0;
}
