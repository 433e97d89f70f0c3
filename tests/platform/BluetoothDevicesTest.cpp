// SPDX-License-Identifier: GPL-3.0-or-later
// The BlueZ port against a stand-in of the tests' own on a private bus: devices and their
// batteries are read once, then followed through BlueZ's signals; a BlueZ that is missing,
// has no adapter or answers in the wrong shape shows nothing.
#include "platform/BluetoothDevices.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

namespace {

// BlueZ's object path for the one device these tests add; the orders send it, and the port is
// expected to report it back as the device's first field.
const QString headset = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");

class BluetoothDevicesTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a bus.
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    void TearDown() override
    {
        standIn.closeWriteChannel();
        if (!standIn.waitForFinished(3000))
            standIn.kill();
        standIn.waitForFinished(3000);
    }

    bool startStandIn(const QStringList &options = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
        standIn.setProcessEnvironment(env);
        // Errors go to the test's own error output, leaving only the replies to be read here.
        standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        standIn.start("/usr/bin/python3", QStringList{BLUEZ_STAND_IN} + options);
        return waitUntil([&] { return standIn.canReadLine(); }, 10000) &&
               standIn.readLine().trimmed() == "ready";
    }

    // Sends one order and waits for the stand-in to have carried it out.
    bool order(const QVariantMap &what)
    {
        // Compact JSON holds no raw line break, so the added one marks the end of the order.
        standIn.write(
            QJsonDocument(QJsonObject::fromVariantMap(what)).toJson(QJsonDocument::Compact) + '\n');
        return waitUntil([&] { return standIn.canReadLine(); }, 5000) &&
               standIn.readLine().trimmed() == "ok";
    }

    // The adapter comes first, and the device is not ordered if that fails. The address is in
    // lower case on purpose: the port is expected to report it in capitals.
    bool addHeadset(bool connected)
    {
        return order({{"op", "adapter"}, {"path", "/org/bluez/hci0"}}) &&
               order({{"op", "device"},
                      {"path", headset},
                      {"address", "aa:bb:cc:dd:ee:01"},
                      {"name", "Quiet Boats"},
                      {"icon", "audio-headset"},
                      {"connected", connected}});
    }

    std::unique_ptr<BluetoothDevices> watching()
    {
        // The address doubles as the connection's name, so a second call in the same test gets the
        // same connection again.
        auto devices =
            createBluetoothDevices(QDBusConnection::connectToBus(bus.address(), bus.address()));
        // Expectations, not assertions: gtest's fatal ones cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(devices->watch(true));
        EXPECT_TRUE(waitUntil([&] { return devices->isLoaded(); }, 5000));
        return devices;
    }

    // Declared before the process so that it is destroyed after it.
    PrivateBus bus;
    QProcess standIn;
};

} // namespace

TEST_F(BluetoothDevicesTest, ReadsTheDevicesThenFollowsTheirChanges)
{
    ASSERT_TRUE(startStandIn());
    ASSERT_TRUE(addHeadset(false));
    const auto devices = watching();
    ASSERT_EQ(devices->devices().size(), 1);
    BluetoothDevice expected{headset, "AA:BB:CC:DD:EE:01", "Quiet Boats", "audio-headset", false,
                             {}};
    EXPECT_EQ(devices->devices()[0], expected);

    QSignalSpy changed(devices.get(), &BluetoothDevices::changed);
    ASSERT_TRUE(order({{"op", "set"},
                       {"path", headset},
                       {"interface", "org.bluez.Device1"},
                       {"name", "Connected"},
                       {"value", true}}));
    // value(0) gives a default device while the list is empty, so polling needs no check of its
    // size.
    ASSERT_TRUE(waitUntil([&] { return devices->devices().value(0).connected; }));
    ASSERT_TRUE(order({{"op", "battery"}, {"path", headset}, {"percentage", 80}}));
    ASSERT_TRUE(waitUntil([&] { return devices->devices().value(0).battery == 80; }));
    ASSERT_TRUE(order({{"op", "set"},
                       {"path", headset},
                       {"interface", "org.bluez.Battery1"},
                       {"name", "Percentage"},
                       {"value", 14}}));
    ASSERT_TRUE(waitUntil([&] { return devices->devices().value(0).battery == 14; }));
    // A level of the wrong type counts as none.
    ASSERT_TRUE(order({{"op", "set"},
                       {"path", headset},
                       {"interface", "org.bluez.Battery1"},
                       {"name", "Percentage"},
                       {"value", "fourteen"}}));
    ASSERT_TRUE(waitUntil([&] { return !devices->devices().value(0).battery; }));
    ASSERT_TRUE(order({{"op", "remove"},
                       {"path", headset},
                       {"interfaces", QStringList{"org.bluez.Battery1", "org.bluez.Device1"}}}));
    ASSERT_TRUE(waitUntil([&] { return devices->devices().isEmpty(); }));
    // Connecting, gaining a battery, 80 to 14, losing the level and being removed make five;
    // removing two interfaces may tell of more.
    EXPECT_GE(changed.count(), 5);

    devices->watch(false);
    EXPECT_TRUE(devices->devices().isEmpty());
    // Forgets the changes counted so far, so that any counted below came after watching stopped.
    changed.clear();
    ASSERT_TRUE(addHeadset(true));
    // The condition never holds, so this gives a stray signal the full 300 ms to arrive.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(changed.count(), 0) << "told of a change while not watching";
}

TEST_F(BluetoothDevicesTest, ABlueZThatStartsLaterIsReadThen)
{
    // Loading has to finish even with nobody owning BlueZ's name, or this would already fail.
    const auto devices = watching();
    EXPECT_TRUE(devices->devices().isEmpty()) << "no BlueZ: nothing";
    ASSERT_TRUE(startStandIn());
    ASSERT_TRUE(addHeadset(true));
    EXPECT_TRUE(waitUntil([&] { return devices->devices().size() == 1; }));
    // BlueZ ends: its devices go with it.
    standIn.closeWriteChannel();
    EXPECT_TRUE(waitUntil([&] { return devices->devices().isEmpty(); }));
}

TEST_F(BluetoothDevicesTest, NoAdapterOrAWrongReplyShowsNothing)
{
    ASSERT_TRUE(startStandIn());
    ASSERT_TRUE(order({{"op", "device"},
                       {"path", headset},
                       {"address", "AA:BB:CC:DD:EE:01"},
                       {"name", "Quiet Boats"},
                       {"icon", "audio-headset"},
                       {"connected", true}}));
    auto devices = watching();
    EXPECT_TRUE(devices->devices().isEmpty()) << "a device without an adapter";
    devices.reset();
    TearDown();

    ASSERT_TRUE(startStandIn({"--bad-reply"}));
    // Both orders must succeed, so the empty list below comes from the reply and not from a
    // missing device.
    ASSERT_TRUE(addHeadset(true));
    devices = watching();
    EXPECT_TRUE(devices->devices().isEmpty()) << "a reply of the wrong shape was read";
}
