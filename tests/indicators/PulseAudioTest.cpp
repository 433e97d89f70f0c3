// SPDX-License-Identifier: GPL-3.0-or-later
// The HUD on a real PulseAudio server with a null sink: volume and mute changes made with
// pactl reach it through the server's change events.
#include "indicators/HUDService.h"
#include "platform/AudioOutput.h"
#include "support/Fakes.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

// Checks the system audio output, and the HUD service on top of it, against a sound server that
// each test needing one starts for itself. A test prepares the server with pactl, puts its address
// in PULSE_SERVER and then creates the output; the order matters because the PulseAudio client
// library takes its server from that variable. Expected changes are awaited with a deadline, while
// "nothing happens" is checked after a fixed pause. The variable belongs to the whole process and
// stays set after a test, so each test sets it again.
TEST(PulseAudioTest, VolumeAndMuteChangesReachTheHUD)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.isRunning());
    ASSERT_EQ(pulse.pactl({"set-default-sink", "fenlo_test"}), 0);
    ASSERT_EQ(pulse.pactl({"set-sink-volume", "fenlo_test", "40%"}), 0);
    qputenv("PULSE_SERVER", pulse.address().toLocal8Bit());

    const auto audio = createSystemAudioOutput();
    const auto reading = audio->read();
    ASSERT_TRUE(reading);
    // PulseAudio keeps volumes as integers with 65536 for 100%, so 40% has no exact value there
    // and the level is compared within one percentage point.
    EXPECT_NEAR(reading->level, 0.40, 0.01);

    FakeBrightness brightness;
    const auto timers = createSystemTimers();
    HUDService hud(*audio, brightness, *timers);
    hud.start();
    EXPECT_TRUE(hud.isListening());
    // The condition never holds, so this is a plain 200 ms pause in which a wrongly shown starting
    // volume would have time to appear.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(hud.kind()) << "nothing shows at start";

    QSignalSpy shown(&hud, &HUDService::kindChanged);
    ASSERT_EQ(pulse.pactl({"set-sink-volume", "fenlo_test", "60%"}), 0);
    ASSERT_TRUE(waitUntil([&] { return hud.kind() == HUDKind::volume; }, 3000));
    EXPECT_NEAR(hud.value(), 0.60, 0.01);
    EXPECT_FALSE(hud.muted());

    ASSERT_EQ(pulse.pactl({"set-sink-mute", "fenlo_test", "1"}), 0);
    ASSERT_TRUE(waitUntil([&] { return hud.muted(); }, 3000));
    // Muting leaves the sink's volume as it is, so the level must still be 0.60 and the same
    // indication must stay up.
    EXPECT_EQ(hud.kind(), HUDKind::volume);
    EXPECT_NEAR(hud.value(), 0.60, 0.01);

    // 1.5 s after the last change the indication goes.
    EXPECT_TRUE(waitUntil([&] { return !hud.kind(); }, 3000));
}

TEST(PulseAudioTest, ComesBackAfterTheServerRestarts)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.isRunning());
    // The same level is set before and after the restart, so the later 70% is the one level set
    // here that differs from the HUD's first reading.
    ASSERT_EQ(pulse.pactl({"set-sink-volume", "fenlo_test", "40%"}), 0);
    qputenv("PULSE_SERVER", pulse.address().toLocal8Bit());
    const auto audio = createSystemAudioOutput();
    FakeBrightness brightness;
    const auto timers = createSystemTimers();
    HUDService hud(*audio, brightness, *timers);
    hud.start();

    ASSERT_TRUE(pulse.restart());
    ASSERT_EQ(pulse.pactl({"set-sink-volume", "fenlo_test", "40%"}), 0);
    // The first reading after the restart only sets the reference again...
    ASSERT_TRUE(waitUntil([&] { return audio->read().has_value(); }, 8000));
    // The output can be read again by now; the pause gives the HUD time to take in that reading,
    // which must not count as a change.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(hud.kind());
    // ...and changes are heard again.
    ASSERT_EQ(pulse.pactl({"set-sink-volume", "fenlo_test", "70%"}), 0);
    ASSERT_TRUE(waitUntil([&] { return hud.kind() == HUDKind::volume; }, 3000));
    EXPECT_NEAR(hud.value(), 0.70, 0.01);
}

TEST(PulseAudioTest, NoServerMeansNoReadingsAndPolling)
{
    // A socket path that does not exist makes connecting fail, whatever address an earlier test
    // left in the variable.
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    const auto audio = createSystemAudioOutput();
    EXPECT_FALSE(audio->read());
    EXPECT_FALSE(audio->listenForDefaultDevice());
    FakeBrightness brightness;
    FakeTimers timers;
    HUDService hud(*audio, brightness, timers);
    hud.start();
    EXPECT_FALSE(hud.isListening());
    // Even a poll with both flags on has no reading to compare, so no indication may come of it.
    hud.poll(true, true);
    EXPECT_FALSE(hud.kind());
}

// Recordings as the sound server lists them: a microphone's stream counts, one from an output's
// monitor does not, and a paused one does not; each change is told without asking.
TEST(PulseAudioTest, RecordingsFromAMicrophoneAreToldAndNamed)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.isRunning());
    ASSERT_EQ(pulse.pactl({"load-module", "module-null-source", "source_name=fenlo_mic"}), 0);
    qputenv("PULSE_SERVER", pulse.address().toLocal8Bit());
    const auto audio = createSystemAudioOutput();
    ASSERT_TRUE(audio->listenForRecording(true));
    // An empty list, not an absent one: the server has answered that nobody is recording.
    ASSERT_EQ(audio->recordingPrograms(), QList<DeviceUser>{});
    QSignalSpy changed(audio.get(), &AudioOutput::recordingChanged);
    QTemporaryDir out;

    QProcess monitor;
    monitor.start("parecord", {"--device=fenlo_test.monitor", out.filePath("monitor.wav")});
    // The signal comes for the monitor's stream too, although the list stays empty, so a listener
    // has to ask for the programs again.
    ASSERT_TRUE(changed.wait(3000));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(audio->recordingPrograms(), QList<DeviceUser>{}) << "a monitor is no microphone";

    QProcess microphone;
    microphone.start("parecord",
                     {"--device=fenlo_mic", "--client-name=Field Notes", out.filePath("mic.wav")});
    ASSERT_TRUE(waitUntil(
        [&] { return !audio->recordingPrograms().value_or(QList<DeviceUser>{}).isEmpty(); }, 3000));
    const QList<DeviceUser> users = *audio->recordingPrograms();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].name, "Field Notes");
    // The process id comes from the recording client itself, so it must be that of the parecord
    // started here.
    EXPECT_EQ(users[0].pid, qint32(microphone.processId()));

    changed.clear();
    microphone.terminate();
    // waitForFinished does not run the event loop, so a signal delivered through the loop is still
    // caught by the wait that follows.
    microphone.waitForFinished(3000);
    ASSERT_TRUE(changed.wait(3000)) << "the end of the recording was not told";
    EXPECT_EQ(audio->recordingPrograms(), QList<DeviceUser>{});
    monitor.terminate();
    monitor.waitForFinished(3000);

    // Off, nothing is told.
    ASSERT_TRUE(audio->listenForRecording(false));
    changed.clear();
    microphone.start("parecord", {"--device=fenlo_mic", out.filePath("mic.wav")});
    // This wait is meant to time out: it returns false after 700 ms without a signal.
    EXPECT_FALSE(changed.wait(700));
    microphone.terminate();
    microphone.waitForFinished(3000);
}

// The output's Bluetooth address, as PipeWire and PulseAudio's Bluetooth modules name it.
TEST(PulseAudioTest, TellsTheBluetoothDeviceTheSoundPlaysThrough)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.isRunning());
    ASSERT_EQ(pulse.pactl(
                  {"load-module", "module-null-sink", "sink_name=buds",
                   "sink_properties='device.bus=bluetooth api.bluez5.address=aa:bb:cc:dd:ee:01'"}),
              0);
    // The bus says Bluetooth but the device string is no address, so the bus alone must not
    // produce an answer.
    ASSERT_EQ(pulse.pactl({"load-module", "module-null-sink", "sink_name=odd",
                           "sink_properties='device.bus=bluetooth device.string=not-an-address'"}),
              0);
    qputenv("PULSE_SERVER", pulse.address().toLocal8Bit());
    const auto audio = createSystemAudioOutput();
    ASSERT_EQ(pulse.pactl({"set-default-sink", "fenlo_test"}), 0);
    EXPECT_FALSE(audio->outputBluetoothAddress());
    ASSERT_EQ(pulse.pactl({"set-default-sink", "buds"}), 0);
    // The address was given in lower case and comes back in upper case. No pause follows the
    // change of sink, so the answer must be that of the present default.
    EXPECT_EQ(audio->outputBluetoothAddress(), "AA:BB:CC:DD:EE:01");
    ASSERT_EQ(pulse.pactl({"set-default-sink", "odd"}), 0);
    EXPECT_FALSE(audio->outputBluetoothAddress());
}
