// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown's end sound on a real PulseAudio server with a null sink: what reaches the
// sink is recorded from its monitor.
#include "platform/SystemSound.h"
#include "shelf/CountdownTimer.h"
#include "support/Fakes.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cstdlib>

namespace {

// Records the null sink's monitor as 16-bit mono samples.
class Recorder
{
public:
    explicit Recorder(const PulseServer &pulse)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", pulse.address());
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start("parec", {"-d", "fenlo_test.monitor", "--raw", "--format=s16le",
                                  "--channels=1", "--rate=8000", "--latency-msec=20"});
    }
    ~Recorder()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    // True once the monitor has delivered at least `bytes` since the last clear.
    bool heard(qsizetype bytes)
    {
        m_data += m_process.readAllStandardOutput();
        return m_data.size() >= bytes;
    }
    // The loudest sample recorded since the last clear.
    int peak()
    {
        m_data += m_process.readAllStandardOutput();
        int loudest = 0;
        for (qsizetype i = 0; i + 1 < m_data.size(); i += 2) {
            const auto sample = qint16(quint8(m_data[i]) | (quint8(m_data[i + 1]) << 8));
            loudest = std::max(loudest, std::abs(int(sample)));
        }
        return loudest;
    }
    void clear()
    {
        m_process.readAllStandardOutput();
        m_data.clear();
    }

private:
    QProcess m_process;
    QByteArray m_data;
};

constexpr int audible = 300;

bool mapped(const QByteArray &library)
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

TEST(SystemSoundTest, CountdownEndReachesTheSoundServerAndNothingElseDoes)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.isRunning());
    ASSERT_EQ(pulse.pactl({"set-default-sink", "fenlo_test"}), 0);
    qputenv("PULSE_SERVER", pulse.address().toLocal8Bit());
    const auto sound = createSystemSound();
    // libcanberra is loaded by the first sound; everything below plays through that path.
    EXPECT_FALSE(mapped("libcanberra")) << "libcanberra was loaded before any sound";

    Recorder recorder(pulse);
    // Half a second of the monitor proves the recording runs: silence so far.
    ASSERT_TRUE(waitUntil([&] { return recorder.heard(8000); }, 10000));
    EXPECT_LT(recorder.peak(), audible);

    // A name the theme does not have plays nothing.
    recorder.clear();
    sound->play("fenlo-no-such-sound");
    waitUntil([&] { return recorder.heard(16000); }, 10000);
    EXPECT_LT(recorder.peak(), audible);

    // The countdown running out plays the theme's "complete" sound, which the sink hears.
    FakeTimers timers;
    FakeClock clock;
    CountdownTimer countdown(timers, clock, *sound);
    countdown.setRemaining(1);
    countdown.startTicking();
    recorder.clear();
    clock.t += 1;
    timers.fire();
    EXPECT_EQ(countdown.label(), "00:00");
    EXPECT_TRUE(waitUntil([&] { return recorder.peak() >= audible; }, 10000))
        << "the sound did not reach the sink";
}
