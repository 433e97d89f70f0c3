// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/gnome/ExtensionHint.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QVariantMap>

namespace ExtensionHint {

QString title()
{
    return QCoreApplication::translate("ExtensionHint", "Fenlo needs its GNOME Shell extension");
}

QString body()
{
    return QCoreApplication::translate(
               "ExtensionHint",
               "Without it the panel cannot tell where the pointer is over other windows, so it "
               "closes only after a pause. Turn it on with “gnome-extensions enable %1”, then "
               "log out and back in.")
        .arg(QString::fromLatin1(uuid));
}

void notify(const QDBusConnection &bus)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.fenlo.Fenlo")}};
    message << QStringLiteral("Fenlo") << quint32(0) << QStringLiteral("org.fenlo.Fenlo") << title()
            << body() << QStringList() << hints << qint32(-1);
    bus.call(message, QDBus::NoBlock);
}

} // namespace ExtensionHint
