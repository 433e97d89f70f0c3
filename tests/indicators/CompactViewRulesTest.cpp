#include "indicators/CompactViewModel.h"

#include <gtest/gtest.h>

TEST(CompactViewRulesTest, PercentLabel)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{0.125, "13%"}, {1.3, "100%"}, {0, "0%"}, {-0.2, "0%"}, {0.004, "0%"},
                 {0.005, "1%"},  {1.0, "100%"}, {0.6, "60%"}};
    for (const auto &c : cases)
        EXPECT_EQ(CompactViewRules::percentLabel(c.value), c.text) << c.value;
}

TEST(CompactViewRulesTest, SlotsPerActivity)
{
    using CompactViewRules::contentsFor;
    auto volume = contentsFor({CompactActivity::volume, false, {}, 0.6, true});
    EXPECT_EQ(volume.leftSymbol, "speaker.slash.fill");
    EXPECT_EQ(volume.rightText, "0%");
    volume = contentsFor({CompactActivity::volume, false, {}, 0, false});
    EXPECT_EQ(volume.leftSymbol, "speaker.slash.fill");
    EXPECT_EQ(volume.rightText, "0%");
    volume = contentsFor({CompactActivity::volume, false, {}, 0.004, false});
    EXPECT_EQ(volume.leftSymbol, "speaker.wave.2.fill");
    EXPECT_EQ(volume.rightText, "0%");

    const auto brightness = contentsFor({CompactActivity::brightness, false, {}, 1.2, false});
    EXPECT_EQ(brightness.leftSymbol, "sun.max.fill");
    EXPECT_EQ(brightness.rightText, "100%");
    EXPECT_FALSE(brightness.green);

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
}
