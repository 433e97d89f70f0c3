// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Brightness.h"

#include "platform/linux/Sysfs.h"

#include <QDir>
#include <QSocketNotifier>

#include <libudev.h>

namespace {

// The first backlight the kernel lists: brightness over max_brightness. The kernel announces
// each change of a backlight's level to udev, whether written by the desktop or made by the
// keys, as the desktop's own brightness display follows it.
class SysfsBrightness : public Brightness
{
public:
    explicit SysfsBrightness(const QString &root)
    {
        const QDir backlights(root + QStringLiteral("/class/backlight"));
        const QStringList devices =
            backlights.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!devices.isEmpty())
            m_device = backlights.filePath(devices.first());
    }

    ~SysfsBrightness() override
    {
        delete m_notifier;
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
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
        if (m_notifier || m_device.isEmpty())
            return true;
        m_udev = udev_new();
        if (!m_udev)
            return false;
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_monitor ||
            udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "backlight", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_monitor) < 0)
            return false;
        m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            if (udev_device *device = udev_monitor_receive_device(m_monitor))
                udev_device_unref(device);
            emit changed();
        });
        return true;
    }

private:
    QString m_device;
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace

std::unique_ptr<Brightness> createSystemBrightness(const QString &sysfsRoot)
{
    return std::make_unique<SysfsBrightness>(sysfsRoot);
}
