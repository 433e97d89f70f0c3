// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone and camera use: what is watched when, who is named, and what the header says.
#include "indicators/PrivacyService.h"
#include "app/AppSettings.h"
#include "indicators/BatteryService.h"
#include "notch/ExpandedViewModel.h"
#include "notch/NotchController.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchState.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// Follows microphone and camera use from the system's answers to the names in the header and the
// dots in the notch. Turning watching on attaches to both sources and reads them at once, and
// turning it off lets go and forgets the users. In between, record() and hold() replace the whole
// list of users. Each user has a number, looked up among the running applications, and a name of
// its own to fall back on. The last tests show the setting driving this and the root model ranking
// it.
class PrivacyServiceTest : public ::testing::Test
{
protected:
    FakeAudio audio;
    FakeCameras cameras;
    FakeWorkspace workspace;
    PrivacyService privacy{audio, cameras, &workspace};
};

} // namespace

TEST_F(PrivacyServiceTest, WatchesNothingUntilAskedAndLetsGoWhenToldToStop)
{
    // Both are in use before anyone watches, and assigning the fields sends no signal. Only the
    // look taken when watching starts can find them.
    audio.recording = QList<DeviceUser>{{42, "parecord"}};
    cameras.holders = {{43, "cheese"}};
    EXPECT_FALSE(audio.recordingListened);
    EXPECT_FALSE(cameras.watching);
    EXPECT_FALSE(privacy.microphoneInUse());

    privacy.setWatching(true);
    EXPECT_TRUE(audio.recordingListened);
    EXPECT_TRUE(cameras.watching);
    EXPECT_TRUE(privacy.microphoneInUse()) << "a recording under way shows at once";
    EXPECT_TRUE(privacy.cameraInUse());

    // Attached after watching began, so the single signal counted is the one for stopping. Views
    // need it to take the dot away.
    QSignalSpy microphone(&privacy, &PrivacyService::microphoneChanged);
    privacy.setWatching(false);
    EXPECT_FALSE(audio.recordingListened);
    EXPECT_FALSE(cameras.watching);
    EXPECT_FALSE(privacy.microphoneInUse());
    EXPECT_FALSE(privacy.cameraInUse());
    EXPECT_EQ(microphone.count(), 1);
}

TEST_F(PrivacyServiceTest, FollowsEachChangeTheSystemReports)
{
    privacy.setWatching(true);
    EXPECT_FALSE(privacy.microphoneInUse());
    QSignalSpy microphone(&privacy, &PrivacyService::microphoneChanged);
    QSignalSpy camera(&privacy, &PrivacyService::cameraChanged);

    audio.record({{42, "parecord"}});
    EXPECT_EQ(privacy.microphoneUsers(), QStringList{"parecord"});
    cameras.hold({{43, "cheese"}});
    EXPECT_EQ(privacy.cameraUsers(), QStringList{"cheese"});
    // The list is delivered again with the same content, and the signal must depend on the names
    // having changed, not on having been told.
    audio.record({{42, "parecord"}});
    EXPECT_EQ(microphone.count(), 1) << "an unchanged answer is no change";

    audio.record({});
    EXPECT_FALSE(privacy.microphoneInUse());
    cameras.hold({});
    EXPECT_FALSE(privacy.cameraInUse());
    EXPECT_EQ(microphone.count(), 2);
    EXPECT_EQ(camera.count(), 2);

    // A sound server that stops answering is no recording, rather than a stale one.
    audio.record({{42, "parecord"}});
    // An empty optional means no answer at all, which differs from the empty list passed above.
    // That is why the signal is sent by hand here.
    audio.recording.reset();
    emit audio.recordingChanged();
    EXPECT_FALSE(privacy.microphoneInUse());
}

TEST_F(PrivacyServiceTest, NamesProgramsAsTheMonitorTabDoes)
{
    // Application 200 is running but has no name, so a user with that number must keep its own.
    workspace.running = {{100, {"Firefox", "firefox", true}}, {200, {"", "", true}}};
    // Names are made unique after the lookup: users a and b both become Firefox, which appears
    // once. A line break turns into a space, and the character that would reverse the writing
    // direction is dropped. A user without any name stays as an empty string, left for the header
    // to word.
    const struct
    {
        QList<DeviceUser> users;
        QStringList names;
    } cases[] = {
        {{{100, "firefox-bin"}}, {"Firefox"}}, // the application's name
        {{{300, "parecord"}}, {"parecord"}},   // else its own
        {{{200, "helper"}}, {"helper"}},       // an application without a name
        {{{0, ""}}, {""}},                     // a program that could not be named
        {{{100, "a"}, {100, "b"}, {301, "obs"}}, {"Firefox", "obs"}}, // each once, in order
        {{{302, "two\nlines\u202e"}}, {"two lines"}},                 // plain, on one line
    };
    privacy.setWatching(true);
    // The rows run through one service, each list replacing the one before, so nothing of an
    // earlier row may remain.
    for (const auto &c : cases) {
        audio.record(c.users);
        EXPECT_EQ(privacy.microphoneUsers(), c.names);
    }
}

TEST_F(PrivacyServiceTest, TheHeaderNamesWhoInBothLanguages)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    ExpandedViewModel header(state, settings);
    header.setPrivacy(&privacy);
    privacy.setWatching(true);
    EXPECT_FALSE(header.microphoneInUse());
    EXPECT_TRUE(header.microphoneText().isEmpty());

    // The second user has no name, and the header puts "a program" in its place, after the names
    // joined by commas.
    audio.record({{42, "parecord"}, {0, ""}});
    cameras.hold({{43, "cheese"}});
    EXPECT_TRUE(header.microphoneInUse());
    EXPECT_TRUE(header.cameraInUse());
    EXPECT_EQ(header.microphoneText(), "Microphone: parecord, a program");
    EXPECT_EQ(header.cameraText(), "Camera: cheese");

    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    // No new list is sent after this. The texts are put together when asked for, so they change
    // language at once.
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(header.microphoneText(), QString::fromUtf8("Micrófono: parecord, un programa"));
    EXPECT_EQ(header.cameraText(), QString::fromUtf8("Cámara: cheese"));
    EXPECT_EQ(QCoreApplication::translate("SettingsView", "Microphone or camera in use"),
              QString::fromUtf8("Micrófono o cámara en uso"));
    // Removed again because it acts on the whole application, and other tests expect English.
    QCoreApplication::removeTranslator(&spanish);
}

TEST(PrivacyIndicatorTest, TheSettingDecidesWhetherAnythingIsWatched)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    FakePlatform fakes;
    fakes.screens->list = {{QRectF(0, 0, 1280, 800), QRectF(0, 24, 1280, 776)}};
    // References to the fakes are needed before take() gives them to the controller, so the test
    // can still drive and inspect them.
    FakeAudio &audio = *fakes.audio;
    FakeCameras &cameras = *fakes.cameras;
    NotchController controller(store, fakes.take());
    controller.start();
    EXPECT_TRUE(audio.recordingListened) << "on by default";
    EXPECT_TRUE(cameras.watching);

    audio.record({{42, "parecord"}});
    EXPECT_TRUE(controller.privacy().microphoneInUse());
    // The recording itself goes on. The microphone is reported as free only because nobody looks
    // any more, and switching back on finds the same user without a new signal.
    controller.settings().setShowPrivacy(false);
    EXPECT_FALSE(audio.recordingListened);
    EXPECT_FALSE(cameras.watching);
    EXPECT_FALSE(controller.privacy().microphoneInUse());
    controller.settings().setShowPrivacy(true);
    EXPECT_TRUE(controller.privacy().microphoneInUse());
}

TEST(PrivacyIndicatorTest, OutranksTheMusicAndGivesWayToTheChargeNotice)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    FakeAudio audio;
    FakeCameras cameras;
    FakePowerSources power;
    FakeTimers timers;
    // No workspace is given here: the ranking needs only the fact of use, not the application's
    // name.
    PrivacyService privacy(audio, cameras);
    BatteryService battery(power, timers);
    NotchRootModel root(state, settings, nullptr, &battery, nullptr);
    root.setPrivacy(&privacy);
    privacy.setWatching(true);
    EXPECT_EQ(root.activity(), CompactActivity::none);

    QSignalSpy changed(&root, &NotchRootModel::changed);
    // One change at the source must reach the views as exactly one signal, with nothing repeated
    // on the way through the root model.
    cameras.hold({{43, "cheese"}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(root.activity(), CompactActivity::privacy);
    EXPECT_EQ(root.activityName(), "privacy");
    EXPECT_EQ(root.currentSize().width(), state.notchSize().width() + 104);

    // The charger goes in: its notice shows for its 4 s, then the dot again.
    const auto battery85 = [](bool plugged) {
        return QList<QVariantMap>{{{"Type", "InternalBattery"},
                                   {"Current Capacity", 85},
                                   {"Power Source State", plugged ? "AC Power" : "Battery Power"}}};
    };
    power.list = battery85(false);
    // Started while unplugged, so that the next list is a connection and not the state at launch.
    battery.start();
    power.list = battery85(true);
    power.notify();
    EXPECT_EQ(root.activity(), CompactActivity::charging);
    // The camera is still held when the notice ends, so the activity falls back to privacy by
    // itself and not to none.
    timers.advance(BatteryService::noticeSeconds);
    EXPECT_EQ(root.activity(), CompactActivity::privacy);
    cameras.hold({});
    EXPECT_EQ(root.activity(), CompactActivity::none);
}
