// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Brightness.h"

#include "platform/linux/Sysfs.h"
#include "platform/linux/UdevWatch.h"

#include <QDir>

namespace {

// The first backlight the kernel lists: brightness over max_brightness. The kernel announces
// each change of a backlight's level to udev, whether written by the desktop or made by the
// keys, as the desktop's own brightness display follows it.
class SysfsBrightness : public Brightness
{
public:
    // The device is picked once, at construction. read() later reopens that same device's files,
    // so a backlight that shows up afterwards is not noticed by this object.
    explicit SysfsBrightness(const QString &root)
    {
        const QDir backlights(root + QStringLiteral("/class/backlight"));
        // Sorting by name makes the choice repeatable when there are several devices. With none,
        // or no such directory, the list is empty and m_device stays empty, which read() takes as
        // having no backlight.
        const QStringList devices =
            backlights.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!devices.isEmpty())
            m_device = backlights.filePath(devices.first());
    }

    std::optional<float> read() const override
    {
        if (m_device.isEmpty())
            return std::nullopt;
        const auto now = Sysfs::readValue(m_device + QStringLiteral("/brightness"));
        const auto max = Sysfs::readValue(m_device + QStringLiteral("/max_brightness"));
        if (!now || !max)
            return std::nullopt;
        return Sysfs::brightnessLevel(*now, *max);
    }

    bool watch() override
    {
        // Without a backlight there is nothing to tell of, and nothing is opened for it.
        if (m_watch || m_device.isEmpty())
            return true;
        m_watch = UdevWatch::start("backlight", [this] { emit changed(); });
        return m_watch != nullptr;
    }

private:
    QString m_device;
    std::unique_ptr<UdevWatch> m_watch;
};

} // namespace

std::unique_ptr<Brightness> createSystemBrightness(const QString &sysfsRoot)
{
    return std::make_unique<SysfsBrightness>(sysfsRoot);
}
