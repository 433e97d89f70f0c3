// SPDX-License-Identifier: GPL-3.0-or-later
// Bluetooth devices coming, going and running low: which notices show, for how long, what the
// collapsed notch and the music tab say of them, in both languages, and that nothing is watched
// while the setting is off.
#include "indicators/BluetoothService.h"
#include "app/AppSettings.h"
#include "indicators/BatteryService.h"
#include "indicators/CompactViewModel.h"
#include "media/MusicService.h"
#include "media/MusicViewModel.h"
#include "notch/NotchController.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchState.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// Feeds device lists to the service and moves time by hand, to pin down which changes raise a
// notice and what the views make of it. Assigning devices.list tells nobody and serves as the
// state before watching, while devices.set() delivers a whole new list that is compared with the
// last one. headset() keeps path and address the same, so two lists that differ in connection or
// battery are one device changing. Later tests hang the service on the music tab and the root
// model, or run it inside the controller.
BluetoothDevice headset(bool connected, std::optional<int> battery = {})
{
    return {"/org/bluez/hci0/dev_1", "AA:BB:CC:DD:EE:01", "Quiet Boats",
            "audio-headset",         connected,           battery};
}

using Kind = BluetoothService::NoticeKind;

// The service is declared last because it is built from the fakes: members are constructed in
// order and destroyed in reverse, so it is gone before they are.
class BluetoothServiceTest : public ::testing::Test
{
protected:
    FakeBluetooth devices;
    FakeAudio audio;
    FakeTimers timers;
    BluetoothService bluetooth{devices, audio, timers};
};

} // namespace

TEST_F(BluetoothServiceTest, ComingAndGoingShowForFourSecondsButNotAtLaunch)
{
    devices.list = {headset(true, 50)};
    bluetooth.setWatching(true);
    EXPECT_TRUE(devices.watching);
    EXPECT_FALSE(bluetooth.notice()) << "what was connected at launch shows nothing";

    devices.set({headset(false)});
    ASSERT_TRUE(bluetooth.notice());
    EXPECT_EQ(bluetooth.notice()->kind, Kind::disconnected);
    timers.advance(BluetoothService::noticeSeconds);
    EXPECT_FALSE(bluetooth.notice());

    devices.set({headset(true)});
    ASSERT_TRUE(bluetooth.notice());
    EXPECT_EQ(bluetooth.notice()->kind, Kind::connected);
    EXPECT_EQ(bluetooth.notice()->name, "Quiet Boats");
    EXPECT_FALSE(bluetooth.notice()->battery);
    // Its battery is told a moment later: the notice takes it in, and still ends on time.
    timers.advance(1);
    devices.set({headset(true, 80)});
    EXPECT_EQ(bluetooth.notice()->battery, 80);
    // Counted from the connection this is 3.9 s, and the next step makes it 4.1 s. Had the battery
    // reading restarted the time, the notice would last until 5 s and the last check would fail.
    timers.advance(BluetoothService::noticeSeconds - 1.1);
    EXPECT_TRUE(bluetooth.notice());
    timers.advance(0.2);
    EXPECT_FALSE(bluetooth.notice());

    // A device that goes away while connected is a disconnection too.
    devices.set({headset(true, 80)});
    timers.advance(1);
    // The device leaves the list without ever being reported as disconnected. This happens 1 s
    // after it connected, so the check 3 s later falls exactly where the connection's own timer
    // ends.
    devices.set({});
    ASSERT_TRUE(bluetooth.notice());
    EXPECT_EQ(bluetooth.notice()->kind, Kind::disconnected);
    timers.advance(BluetoothService::noticeSeconds - 1);
    EXPECT_TRUE(bluetooth.notice()) << "the newer notice has its own 4 s";
    timers.advance(1);
    EXPECT_FALSE(bluetooth.notice());
}

TEST_F(BluetoothServiceTest, OnlyAudioDevicesMiceKeyboardsAndPhonesShow)
{
    const struct
    {
        const char *icon;
        bool shown;
    } cases[] = {{"audio-headset", true}, {"audio-headphones", true}, {"audio-card", true},
                 {"input-mouse", true},   {"input-keyboard", true},   {"phone", true},
                 {"input-gaming", false}, {"computer", false},        {"", false}};
    bluetooth.setWatching(true);
    for (const auto &c : cases) {
        // The path stays the same from round to round, so after the first round this step also
        // disconnects the device of the round before. It is judged by the new icon: after the
        // phone, a gamepad must stay silent both going and coming.
        BluetoothDevice device = headset(false);
        device.icon = c.icon;
        devices.set({device});
        device.connected = true;
        devices.set({device});
        EXPECT_EQ(bluetooth.notice().has_value(), c.shown) << c.icon;
        // Lets a notice run out, so the next round does not find an old one.
        timers.advance(BluetoothService::noticeSeconds);
    }
}

TEST_F(BluetoothServiceTest, ALowBatteryIsToldOncePerDischarge)
{
    devices.list = {headset(true, 40)};
    bluetooth.setWatching(true);
    // The limit is inclusive: 16 is silent and 15 is told. After that the warning is spent until
    // the battery has charged enough. 17 is too little, so 14 stays silent, while 60 is enough and
    // 12 is told again.
    const struct
    {
        int level;
        bool told;
    } steps[] = {
        {30, false}, {16, false}, {15, true}, // low
        {10, false}, {5, false},              // still the same discharge
        {17, false}, {14, false},             // not charged enough to count as a new one
        {60, false}, {12, true},              // charged, then low again
    };
    for (const auto &step : steps) {
        // The device stays connected throughout, so only its battery can raise a notice.
        devices.set({headset(true, step.level)});
        EXPECT_EQ(bluetooth.notice().has_value(), step.told) << step.level;
        if (step.told) {
            EXPECT_EQ(bluetooth.notice()->kind, Kind::lowBattery);
            EXPECT_EQ(bluetooth.notice()->battery, step.level);
        }
        timers.advance(BluetoothService::noticeSeconds);
    }
}

TEST_F(BluetoothServiceTest, NothingIsWatchedWhileOffAndStoppingClearsTheNotice)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    FakePlatform fakes;
    fakes.screens->list = {{QRectF(0, 0, 1280, 800), QRectF(0, 24, 1280, 776)}};
    // Taken before fakes.take() hands the fakes to the controller. The test needs it afterwards to
    // play the bus.
    FakeBluetooth &bus = *fakes.bluetooth;
    NotchController controller(store, fakes.take());
    // Turned off before start(), to show that starting does not watch first and stop later.
    controller.settings().setShowBluetooth(false);
    controller.start();
    EXPECT_FALSE(bus.watching);
    controller.settings().setShowBluetooth(true);
    EXPECT_TRUE(bus.watching);
    // The device has to be known as disconnected before the next list can count as a connection.
    bus.set({headset(false)});
    bus.set({headset(true, 80)});
    EXPECT_TRUE(controller.bluetooth().notice());
    // No time passes before the checks, so the notice is cleared by stopping and not by its timer.
    controller.settings().setShowBluetooth(false);
    EXPECT_FALSE(bus.watching);
    EXPECT_FALSE(controller.bluetooth().notice());
}

TEST_F(BluetoothServiceTest, TheMusicTabNamesTheDeviceTheSoundPlaysThrough)
{
    NoPlayers players;
    NoApplications applications;
    FakeClock clock;
    MusicService music({players, applications, clock}, QString());
    MusicViewModel tab(music, clock);
    tab.setBluetooth(&bluetooth);
    devices.list = {headset(true, 80)};
    // The output is matched to a device by address, the one headset() carries. The name and
    // battery then come from the device list.
    audio.bluetoothOutput = "AA:BB:CC:DD:EE:01";
    bluetooth.setWatching(true);
    EXPECT_EQ(tab.outputText(), "Quiet Boats  80%");
    EXPECT_EQ(tab.outputSymbol(), "headphones");

    devices.set({headset(true, 70)});
    EXPECT_EQ(tab.outputText(), "Quiet Boats  70%");
    audio.bluetoothOutput.reset(); // the sound moved to the speakers
    // Changing the field alone tells nobody. The switch is what makes the output be looked up
    // again, and the volume passed with it plays no part here.
    audio.switchDevice(2, {0.5f, false});
    EXPECT_TRUE(tab.outputText().isEmpty());
    audio.bluetoothOutput = "AA:BB:CC:DD:EE:01";
    audio.switchDevice(3, {0.5f, false});
    // The sound system still names this address as its output, so the text has to go because of
    // the device's own state.
    devices.set({headset(false)});
    EXPECT_TRUE(tab.outputText().isEmpty()) << "a disconnected device plays nothing";
}

TEST(BluetoothIndicatorTest, SlotsInBothLanguages)
{
    using CompactViewRules::contentsFor;
    // Varies only what the slots depend on here: kind, battery and name. The icon is a mouse
    // unless a test asks deviceSymbol directly.
    const auto notice = [](Kind kind, std::optional<int> battery, QString name = "Quiet Boats") {
        CompactViewRules::Inputs in;
        in.activity = CompactActivity::bluetooth;
        in.bluetooth = BluetoothService::Notice{kind, "/d", name, "input-mouse", battery};
        return contentsFor(in);
    };
    auto shown = notice(Kind::connected, 80);
    EXPECT_EQ(shown.leftSymbol, "computermouse.fill");
    EXPECT_EQ(shown.leftText, "Quiet Boats");
    EXPECT_EQ(shown.rightText, "80%");
    EXPECT_FALSE(shown.low);
    EXPECT_EQ(shown.slotWidth, 130);
    EXPECT_TRUE(notice(Kind::connected, std::nullopt).rightText.isEmpty());
    // Either reason is enough for low: the kind of the notice, or a small battery level on an
    // ordinary connection, as with 9 below.
    EXPECT_TRUE(notice(Kind::lowBattery, 15).low);
    EXPECT_TRUE(notice(Kind::connected, 9).low);
    // The word takes the place of the percentage, even though a battery level is given.
    EXPECT_EQ(notice(Kind::disconnected, 80).rightText, "Disconnected");
    // A long name is cut with an ellipsis, whole characters only.
    const QString longName = QString(27, 'a') + QString::fromUtf8("😀 and more");
    EXPECT_EQ(notice(Kind::connected, 80, longName).leftText, QString(27, 'a') + QChar(0x2026));
    EXPECT_EQ(notice(Kind::connected, 80, QString(28, 'b')).leftText, QString(28, 'b'));

    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(notice(Kind::disconnected, 80).rightText, "Desconectado");
    EXPECT_EQ(QCoreApplication::translate("SettingsView", "Bluetooth devices"),
              "Dispositivos Bluetooth");
    // A translator holds for the whole application, so leaving it in would turn the texts of later
    // tests Spanish.
    QCoreApplication::removeTranslator(&spanish);

    EXPECT_EQ(CompactViewRules::deviceSymbol("audio-headphones"), "headphones");
    EXPECT_EQ(CompactViewRules::deviceSymbol("audio-card"), "hifispeaker.fill");
    EXPECT_EQ(CompactViewRules::deviceSymbol("input-keyboard"), "keyboard.fill");
    EXPECT_EQ(CompactViewRules::deviceSymbol("phone"), "iphone");
}

TEST(BluetoothIndicatorTest, ComesAfterTheChargeNoticeAndBeforeTheDots)
{
    // The last flag, a Bluetooth notice, is set in each row, so the rows show what beats it: a HUD
    // kind and the charge notice do. In the first row the remaining flags are set too and lose to
    // it.
    const struct
    {
        ActivityInputs in;
        CompactActivity activity;
    } cases[] = {
        {{std::nullopt, true, false, true, true, true, true, true}, CompactActivity::bluetooth},
        {{std::nullopt, true, true, true, true, false, false, true}, CompactActivity::charging},
        {{HUDKind::brightness, true, false, true, true, false, false, true},
         CompactActivity::brightness},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RootViewRules::activity(c.in), c.activity);
    // Two slots of 130 are added to the notch's width, 450 in all, and the height is unchanged.
    EXPECT_EQ(RootViewRules::currentSize(false, {190, 24}, CompactActivity::bluetooth),
              QSizeF(190 + 260, 24));

    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    FakeBluetooth devices;
    FakeAudio audio;
    FakeTimers timers;
    BluetoothService bluetooth(devices, audio, timers);
    // The root model works without music, battery and HUD. Here Bluetooth is the only source of an
    // activity, so the end of its notice leaves none.
    NotchRootModel root(state, settings, nullptr, nullptr, nullptr);
    root.setBluetooth(&bluetooth);
    bluetooth.setWatching(true);
    devices.set({headset(false)});
    devices.set({headset(true, 80)});
    EXPECT_EQ(root.activity(), CompactActivity::bluetooth);
    EXPECT_EQ(root.activityName(), "bluetooth");
    timers.advance(BluetoothService::noticeSeconds);
    EXPECT_EQ(root.activity(), CompactActivity::none);
}
