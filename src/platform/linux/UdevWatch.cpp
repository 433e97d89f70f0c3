// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/UdevWatch.h"

#include <QSocketNotifier>

#include <libudev.h>

// Listens to udev's netlink monitor through a socket notifier and calls `changed` on each
// activation; a failed step returns null, and the destructor then releases whatever had been made.
std::unique_ptr<UdevWatch> UdevWatch::start(const char *subsystem, std::function<void()> changed)
{
    std::unique_ptr<UdevWatch> watch(new UdevWatch);
    watch->m_udev = udev_new();
    if (!watch->m_udev)
        return nullptr;
    watch->m_monitor = udev_monitor_new_from_netlink(watch->m_udev, "udev");
    if (!watch->m_monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(watch->m_monitor, subsystem, nullptr) < 0 ||
        udev_monitor_enable_receiving(watch->m_monitor) < 0)
        return nullptr;
    watch->m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(watch->m_monitor),
                                                          QSocketNotifier::Read);
    udev_monitor *monitor = watch->m_monitor;
    QObject::connect(watch->m_notifier.get(), &QSocketNotifier::activated,
                     [monitor, changed = std::move(changed)] {
                         // The message must be taken off the socket, or the notifier would keep
                         // firing. The device itself is not looked at.
                         if (udev_device *device = udev_monitor_receive_device(monitor))
                             udev_device_unref(device);
                         changed();
                     });
    return watch;
}

UdevWatch::~UdevWatch()
{
    // The notifier goes first, since it watches a descriptor that belongs to the monitor.
    m_notifier.reset();
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}
