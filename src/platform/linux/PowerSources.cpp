// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PowerSources.h"

#include "platform/linux/Sysfs.h"
#include "platform/linux/UdevWatch.h"

#include <QDir>

namespace {

// Builds one property map for each battery of the machine from the power supply folders in sysfs.
// Each call to descriptions() walks the folders twice, first to learn whether an outside supply is
// online, then to describe the batteries with that answer. Nothing is kept between calls. watch()
// only passes on that something changed, so a listener has to call descriptions() again for the
// new values.
QString readText(const QString &path)
{
    return QString::fromUtf8(Sysfs::readValue(path).value_or(QByteArray()));
}

// Absent rather than 0 when there is no value to read, so a missing file is not taken for an empty
// battery.
std::optional<qint64> readInteger(const QString &path)
{
    const auto text = Sysfs::readValue(path);
    return text ? Sysfs::integer(*text) : std::nullopt;
}

// The kernel's power supplies under /sys/class/power_supply, described with the keys the
// battery service reads; udev tells when one of them changes.
class SysfsPowerSources : public PowerSources
{
public:
    explicit SysfsPowerSources(const QString &root)
        : m_folder(root + QStringLiteral("/class/power_supply"))
    {
    }

    std::optional<QList<QVariantMap>> descriptions() const override
    {
        const QDir folder(m_folder);
        const QStringList supplies =
            folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        // Settled over all supplies before any battery is described, since a supply may sort after
        // the battery it feeds.
        bool onMains = false;
        for (const QString &name : supplies) {
            const QString supply = folder.filePath(name);
            const QString type = readText(supply + QStringLiteral("/type"));
            if ((type == QLatin1String("Mains") || type == QLatin1String("USB")) &&
                readInteger(supply + QStringLiteral("/online")) == 1)
                onMains = true;
        }
        QList<QVariantMap> list;
        for (const QString &name : supplies) {
            const QString supply = folder.filePath(name);
            if (readText(supply + QStringLiteral("/type")) != QLatin1String("Battery") ||
                readText(supply + QStringLiteral("/scope")) == QLatin1String("Device"))
                continue; // a mouse's or a headset's battery is not the machine's
            QVariantMap description{{QStringLiteral("Type"), QStringLiteral("InternalBattery")}};
            // The first usable pair wins, and only the ratio matters: 30000000 of 60000000 is
            // half. The empty second name marks a percentage, so a capacity of 57 becomes 57 of
            // 100.
            for (const auto &[now, full] :
                 {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"},
                  std::pair{"capacity", ""}}) {
                const auto current = readInteger(supply + QLatin1Char('/') + QLatin1String(now));
                // A full charge of 0 is a gauge that does not know; the next pair may.
                const auto max = *full
                                     ? readInteger(supply + QLatin1Char('/') + QLatin1String(full))
                                     : std::optional<qint64>(100);
                // When no pair is usable, the battery is still listed, without the two capacity
                // keys.
                if (!current || !max || *max <= 0)
                    continue;
                description.insert(QStringLiteral("Current Capacity"), *current);
                description.insert(QStringLiteral("Max Capacity"), *max);
                break;
            }
            description.insert(QStringLiteral("Is Charging"),
                               readText(supply + QStringLiteral("/status")) ==
                                   QLatin1String("Charging"));
            description.insert(QStringLiteral("Power Source State"),
                               onMains ? QStringLiteral("AC Power")
                                       : QStringLiteral("Battery Power"));
            list.append(description);
        }
        // Empty, not absent, when there is no battery or no such folder.
        return list;
    }

    bool watch() override
    {
        if (m_watch)
            return true;
        // A failed start leaves this null, so the next call tries again.
        m_watch = UdevWatch::start("power_supply", [this] { emit changed(); });
        return m_watch != nullptr;
    }

private:
    QString m_folder;
    std::unique_ptr<UdevWatch> m_watch;
};

} // namespace

std::unique_ptr<PowerSources> createSystemPowerSources(const QString &sysfsRoot)
{
    return std::make_unique<SysfsPowerSources>(sysfsRoot);
}
