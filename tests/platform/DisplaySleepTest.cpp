// SPDX-License-Identifier: GPL-3.0-or-later
// The screen saver's signal on a private session bus: only the owner of the screen saver's
// name can put the heartbeat to sleep.
#include "platform/DisplaySleep.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>

namespace {

void emitActiveChanged(QDBusConnection &connection, bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged");
    signal << active;
    connection.send(signal);
}

} // namespace

TEST(DisplaySleepTest, ScreenSaverSignalsFromItsOwnerOnly)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    const auto sleep = createSystemDisplaySleep();
    QSignalSpy slept(sleep.get(), &DisplaySleepPort::screensDidSleep);
    QSignalSpy woke(sleep.get(), &DisplaySleepPort::screensDidWake);

    QDBusConnection saver = QDBusConnection::connectToBus(bus.address(), "saver");
    QDBusConnection stranger = QDBusConnection::connectToBus(bus.address(), "stranger");
    ASSERT_TRUE(saver.registerService("org.freedesktop.ScreenSaver"));

    // Qt learns the name's new owner asynchronously; until then even the owner is not heard,
    // so the owner repeats itself until it is.
    ASSERT_TRUE(waitUntil([&] {
        emitActiveChanged(saver, true);
        return slept.count() > 0;
    }));
    waitUntil([] { return false; }, 200);
    const qsizetype sleeps = slept.count();

    emitActiveChanged(stranger, false);
    emitActiveChanged(saver, false);
    ASSERT_TRUE(waitUntil([&] { return woke.count() > 0; }));
    emitActiveChanged(stranger, true);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(woke.count(), 1) << "a peer that does not own the name was heard";
    EXPECT_EQ(slept.count(), sleeps) << "a peer that does not own the name was heard";

    QDBusConnection::disconnectFromBus("saver");
    QDBusConnection::disconnectFromBus("stranger");
}
