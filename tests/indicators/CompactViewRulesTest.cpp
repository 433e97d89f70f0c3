// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppSettings.h"
#include "indicators/BatteryService.h"
#include "indicators/CompactViewModel.h"
#include "indicators/HUDService.h"
#include "media/MusicService.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchState.h"
#include "support/Fakes.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks what the collapsed notch draws for each activity. The rules take plain values and return
// symbols, texts and flags for the left and right slots, so most checks need no service. The last
// test joins real services and models on top of fakes, to show that a playing song reaches the
// slots through the root model's activity and that both the setting and the desktop can stop the
// wave.
TEST(CompactViewRulesTest, PercentLabel)
{
    // The value is a fraction, held to 0 to 1 and then rounded with halves going up: 0.125 is 12.5
    // and gives 13%, 0.005 gives 1%, 0.004 gives 0%, and 1.3 stops at 100%.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{0.125, "13%"}, {1.3, "100%"}, {0, "0%"},     {-0.2, "0%"},
                 {0.004, "0%"},  {0.005, "1%"}, {1.0, "100%"}, {0.6, "60%"}};
    for (const auto &c : cases)
        EXPECT_EQ(CompactViewRules::percentLabel(c.value), c.text) << c.value;
}

TEST(CompactViewRulesTest, SlotsPerActivity)
{
    using CompactViewRules::contentsFor;
    // Muting beats the level: 0.6 would be 60%, but the slots show silence.
    auto volume = contentsFor({CompactActivity::volume, false, {}, 0.6, true});
    EXPECT_EQ(volume.leftSymbol, "speaker.slash.fill");
    EXPECT_EQ(volume.rightText, "0%");
    volume = contentsFor({CompactActivity::volume, false, {}, 0, false});
    EXPECT_EQ(volume.leftSymbol, "speaker.slash.fill");
    EXPECT_EQ(volume.rightText, "0%");
    // The symbol follows the exact level and the text the rounded one, so a very quiet sound keeps
    // its waves beside 0%.
    volume = contentsFor({CompactActivity::volume, false, {}, 0.004, false});
    EXPECT_EQ(volume.leftSymbol, "speaker.wave.2.fill");
    EXPECT_EQ(volume.rightText, "0%");

    const auto brightness = contentsFor({CompactActivity::brightness, false, {}, 1.2, false});
    EXPECT_EQ(brightness.leftSymbol, "sun.max.fill");
    EXPECT_EQ(brightness.rightText, "100%");
    EXPECT_FALSE(brightness.green);

    // An unknown battery level is shown as 0%, not as an empty slot.
    const auto charging = contentsFor({CompactActivity::charging, false, std::nullopt, 0, false});
    EXPECT_EQ(charging.leftSymbol, "bolt.fill");
    EXPECT_EQ(charging.rightText, "0%");
    EXPECT_TRUE(charging.green);
    EXPECT_EQ(contentsFor({CompactActivity::charging, false, 85, 0, false}).rightText, "85%");

    const auto withCover = contentsFor({CompactActivity::media, true, {}, 0, false});
    EXPECT_TRUE(withCover.leftIsArtwork);
    EXPECT_EQ(withCover.rightSymbol, "waveform");
    const auto noCover = contentsFor({CompactActivity::media, false, {}, 0, false});
    EXPECT_FALSE(noCover.leftIsArtwork);
    EXPECT_EQ(noCover.leftSymbol, "music.note");

    // A dot for each device in use; the microphone's symbol leads when both are.
    const struct
    {
        bool microphone, camera;
        const char *symbol;
    } privacy[] = {
        {true, false, "mic.fill"}, {false, true, "video.fill"}, {true, true, "mic.fill"}};
    for (const auto &c : privacy) {
        const auto shown =
            contentsFor({CompactActivity::privacy, false, {}, 0, false, c.microphone, c.camera});
        EXPECT_EQ(shown.leftSymbol, c.symbol);
        EXPECT_EQ(shown.microphoneDot, c.microphone);
        EXPECT_EQ(shown.cameraDot, c.camera);
        EXPECT_TRUE(shown.rightText.isEmpty());
        EXPECT_TRUE(shown.rightSymbol.isEmpty());
    }
    // Both devices are in use here, yet the dots belong to the privacy activity alone.
    EXPECT_FALSE(
        contentsFor({CompactActivity::media, false, {}, 0, false, true, true}).microphoneDot);
}

TEST(CompactViewModelTest, WaveMovesOnlyWhenAllowedAndTheDesktopWantsMotion)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    NoPlayers players;
    NoApplications applications;
    FakeClock clock;
    FakeTimers timers;
    FakePowerSources power;
    FakeAudio audio;
    FakeBrightness brightness;
    FakeReducedMotion motion;
    MusicService music({players, applications, clock}, QString());
    BatteryService battery(power, timers);
    HUDService hud(audio, brightness, timers);
    // The model reads the activity from this root and the details from the services, so both must
    // be given the same service objects.
    NotchRootModel root(state, settings, &music, &battery, &hud);
    CompactViewModel model(root, music, battery, hud, settings, motion);

    EXPECT_TRUE(model.animateWave());
    // The fake is changed without any signal, so the answer has to be looked up at each call and
    // not remembered.
    motion.reduce = true;
    EXPECT_FALSE(model.animateWave());
    // Put back so that the next refusal can come only from the setting.
    motion.reduce = false;
    settings.setAnimateIndicator(false);
    EXPECT_FALSE(model.animateWave());

    StreamUpdate playing;
    playing.title = "Song";
    playing.playing = true;
    // The update carries no cover, which is why the left slot falls back to the note.
    music.handle(playing);
    EXPECT_EQ(root.activity(), CompactActivity::media);
    EXPECT_EQ(model.rightSymbol(), "waveform");
    EXPECT_EQ(model.leftSymbol(), "music.note");
    EXPECT_EQ(model.color(), QColor(Qt::white));
}
