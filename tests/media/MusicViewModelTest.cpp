#include "media/MusicViewModel.h"
#include "media/MusicService.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>

TEST(MusicViewRulesTest, ClockShowsWholeMinutesAndSeconds)
{
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {{245.9, "4:05"}, {59.99, "0:59"}, {3725, "62:05"}, {0, "0:00"}, {-3, "0:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(MusicViewRules::clock(c.seconds), c.text) << c.seconds;
}

TEST(MusicViewRulesTest, BarFractionAndSeekTarget)
{
    EXPECT_EQ(MusicViewRules::fraction(0, 200), 0);
    EXPECT_EQ(MusicViewRules::fraction(50, 200), 0.25);
    EXPECT_EQ(MusicViewRules::fraction(300, 200), 1);
    EXPECT_EQ(MusicViewRules::fraction(5, 0), 0);
    EXPECT_EQ(MusicViewRules::seekFraction(300, 300), 1);
    EXPECT_EQ(MusicViewRules::seekFraction(-20, 300), 0);
    EXPECT_EQ(MusicViewRules::seekFraction(450, 300), 1);
    EXPECT_EQ(MusicViewRules::seekFraction(75, 300), 0.25);
    EXPECT_EQ(MusicViewRules::seekFraction(0.5, 0), 0.5);
}

TEST(MusicViewModelTest, TextsFollowTheTrackAndTheMode)
{
    NoPlayers players;
    NoApplications applications;
    FakeClock clock;
    MusicService music({players, applications, clock}, QString());
    MusicViewModel model(music, clock);

    EXPECT_FALSE(model.hasTrack());
    EXPECT_EQ(model.emptyText(), "Nothing is playing.\nOpen Spotify or Music and play a song.");
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(
        model.emptyText(),
        QString::fromUtf8("No hay nada sonando.\nAbre Spotify o Música y reproduce una canción."));
    EXPECT_EQ(model.playPauseHelp(), "Reproducir");
    QCoreApplication::removeTranslator(&spanish);

    StreamUpdate update;
    update.title = "Song";
    update.playing = true;
    update.duration = 245.9;
    update.elapsed = 59.99;
    music.handle(update);
    EXPECT_TRUE(model.hasTrack());
    EXPECT_EQ(model.playPauseSymbol(), "pause.fill");
    EXPECT_EQ(model.playPauseHelp(), "Pause");
    EXPECT_TRUE(model.showsProgress());
    EXPECT_EQ(model.elapsedText(), "0:59");
    EXPECT_EQ(model.durationText(), "4:05");

    update.duration = 0;
    update.playing = false;
    music.handle(update);
    EXPECT_FALSE(model.showsProgress());
    EXPECT_EQ(model.playPauseSymbol(), "play.fill");
}
