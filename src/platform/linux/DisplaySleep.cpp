// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DisplaySleep.h"

#include <QDBusConnection>

namespace {

// logind announces suspend and resume on the system bus; the screen saver announces when
// it blanks the screens on the session bus. Naming the service makes Qt accept the signals
// only from the current owner of that name.
class DBusDisplaySleep : public DisplaySleepPort
{
    Q_OBJECT

public:
    DBusDisplaySleep()
    {
        QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(onSleepChanged(bool)));
        const QString savers[][2] = {
            {QStringLiteral("org.freedesktop.ScreenSaver"),
             QStringLiteral("/org/freedesktop/ScreenSaver")},
            {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")},
        };
        for (const auto &saver : savers)
            QDBusConnection::sessionBus().connect(saver[0], saver[1], saver[0],
                                                  QStringLiteral("ActiveChanged"), this,
                                                  SLOT(onSleepChanged(bool)));
    }

private slots:
    void onSleepChanged(bool asleep)
    {
        if (asleep)
            emit screensDidSleep();
        else
            emit screensDidWake();
    }
};

} // namespace

std::unique_ptr<DisplaySleepPort> createSystemDisplaySleep()
{
    return std::make_unique<DBusDisplaySleep>();
}

#include "DisplaySleep.moc"
