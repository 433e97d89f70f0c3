// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// udev's events for one kernel subsystem ("power_supply", "backlight"), each told on the main
// thread as it comes; nothing is asked between them.
class UdevWatch
{
public:
    // Null when udev cannot be listened to.
    static std::unique_ptr<UdevWatch> start(const char *subsystem, std::function<void()> changed);
    ~UdevWatch();

private:
    UdevWatch() = default;

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
