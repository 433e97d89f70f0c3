// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/MusicViewModel.h"
#include "media/MusicService.h"
#include "support/Fakes.h"
#include "support/Images.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include <sys/stat.h>

namespace {

// Spotify plays one song whose cover is named by URL.
struct SpotifyWithCoverUrl : PlayerScripting
{
    // Changed by the test between polls; the next refresh picks up the new value while the song
    // stays the same.
    QString coverUrl;
    bool isRunning(const QString &player) const override { return player == "Spotify"; }
    std::optional<QString> currentTrack(const QString &, bool) const override
    {
        // Same field order as a real answer. The URL is appended without escaping, so it must not
        // contain the separator.
        return "Song|||Artist|||playing|||" + coverUrl;
    }
    void command(const QString &, const QString &) const override {}
};

} // namespace

TEST(MusicViewRulesTest, ClockShowsWholeMinutesAndSeconds)
{
    // Seconds are cut, not rounded: 59.99 shows 0:59, so the clock never runs ahead of the song.
    // Minutes are not carried into hours, 3725 s being 62:05, and a negative time shows as 0:00.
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
    // A track without a length gives an empty bar instead of a division by zero.
    EXPECT_EQ(MusicViewRules::fraction(5, 0), 0);
    EXPECT_EQ(MusicViewRules::seekFraction(300, 300), 1);
    // A drag can leave the bar on either side, so the result is held between 0 and 1: -20 gives 0
    // and 450 of 300 gives 1.
    EXPECT_EQ(MusicViewRules::seekFraction(-20, 300), 0);
    EXPECT_EQ(MusicViewRules::seekFraction(450, 300), 1);
    EXPECT_EQ(MusicViewRules::seekFraction(75, 300), 0.25);
    // With a width of 0 the result equals a division by 1: 0.5 stays 0.5 and does not become an
    // infinity held at 1.
    EXPECT_EQ(MusicViewRules::seekFraction(0.5, 0), 0.5);
}

TEST(MusicViewModelTest, TextsFollowTheTrackAndTheMode)
{
    NoPlayers players;
    NoApplications applications;
    FakeClock clock;
    MusicService music({players, applications, clock}, QString());
    // Built on the service and the clock, so it is declared after both and destroyed before them.
    MusicViewModel model(music, clock);

    EXPECT_FALSE(model.hasTrack());
    EXPECT_EQ(model.emptyText(), "Nothing is playing.\nOpen Spotify or Music and play a song.");
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    // Installed after the model was built: the texts must be translated when they are asked for,
    // not stored in the constructor.
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(
        model.emptyText(),
        QString::fromUtf8("No hay nada sonando.\nAbre Spotify o Música y reproduce una canción."));
    EXPECT_EQ(model.playPauseHelp(), "Reproducir");
    // Removed before the checks below, which expect English again.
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
    // The clock has not moved since the record, so the position is still 59.99 and is cut to 0:59.
    EXPECT_EQ(model.elapsedText(), "0:59");
    EXPECT_EQ(model.durationText(), "4:05");

    // Without a length there is nothing to measure progress against, so the bar goes although the
    // track stays.
    update.duration = 0;
    update.playing = false;
    music.handle(update);
    EXPECT_FALSE(model.showsProgress());
    EXPECT_EQ(model.playPauseSymbol(), "play.fill");
}

TEST(MusicViewModelTest, TitleKeepsItsLineBreakWhileArtistAndPlayerStayOnOneLine)
{
    NoPlayers players;
    NoApplications applications;
    FakeClock clock;
    MusicService music({players, applications, clock}, QString());
    MusicViewModel model(music, clock);

    StreamUpdate update;
    update.title = "<b>Part one</b>\r\nPart two";
    update.artist = "<i>Ital</i>\nArtist";
    update.playing = true;
    music.handle(update);
    // The Windows line break becomes a single newline, and the tags come through as ordinary
    // characters, neither stripped nor escaped.
    EXPECT_EQ(model.title(), "<b>Part one</b>\nPart two");
    // Here the line break becomes a space, because the artist has one line.
    EXPECT_EQ(model.artist(), "<i>Ital</i> Artist");
}

TEST(MusicViewModelTest, HasCoverFollowsTheAdapterArtwork)
{
    NoPlayers players;
    NoApplications applications;
    FakeClock clock;
    MusicService music({players, applications, clock}, QString());
    MusicViewModel model(music, clock);
    QSignalSpy coverChanges(&model, &MusicViewModel::coverChanged);

    StreamUpdate update;
    update.title = "Song";
    update.playing = true;
    music.handle(update);
    EXPECT_FALSE(model.hasCover());

    // Artwork may arrive after the song: the title is unchanged, and the cover must still appear.
    update.artworkData = pngBytes(40, 40, Qt::red);
    music.handle(update);
    EXPECT_TRUE(model.hasCover());
    // Asks for at least one signal, so additional notifications do not fail the test.
    EXPECT_GE(coverChanges.size(), 1);

    // Bytes that are no picture are no cover: the placeholder shows.
    update.title = "Another song";
    update.artworkData = QByteArray("not a picture");
    music.handle(update);
    EXPECT_FALSE(model.hasCover());

    // The title is that of the record with the bad bytes, so a failed decode must not stop later
    // artwork for the same song.
    update.artworkData = pngBytes(40, 40, Qt::red);
    music.handle(update);
    ASSERT_TRUE(model.hasCover());
    // The cover must go with the track, or the last picture would remain when nothing plays.
    music.handle(StreamEmpty{});
    EXPECT_FALSE(model.hasCover());
}

TEST(MusicViewModelTest, HasCoverOnceAPlayersCoverUrlHasLoaded)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("cover.png");
    const QString junk = dir.filePath("junk.png");
    {
        // The block closes both files at its end, so their content is on disk before the service
        // reads it.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(40, 40, Qt::blue));
        QFile other(junk);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not a picture");
    }
    SpotifyWithCoverUrl players;
    NoApplications applications;
    FakeClock clock;
    MusicService music({players, applications, clock}, QString());
    MusicViewModel model(music, clock);

    players.coverUrl = QUrl::fromLocalFile(picture).toString();
    music.refresh();
    ASSERT_TRUE(waitUntil([&] { return model.hasTrack(); }));
    // A second wait, because the track is set from the answer while the picture is still being
    // loaded from its URL.
    EXPECT_TRUE(waitUntil([&] { return model.hasCover(); })) << "the cover never loaded";
    // Smaller than the display size, so it is not scaled up.
    EXPECT_EQ(model.cover().size(), QSize(40, 40));

    // Bytes that are no picture, a picture far larger than any cover, and a FIFO that would
    // block a plain read: no cover, the placeholder shows, and nothing waits.
    const QString huge = dir.filePath("huge.png");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Large in width alone: 5000 × 1 has few pixels, so a limit on the pixel count would not
        // refuse it.
        file.write(pngBytes(5000, 1, Qt::blue));
    }
    const QString fifo = dir.filePath("fifo.png");
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {junk, huge, fifo, picture + ".missing"}) {
        players.coverUrl = QUrl::fromLocalFile(path).toString();
        music.refresh();
        ASSERT_TRUE(waitUntil([&] { return model.cover().isNull(); })) << path.toStdString();
        // The cover is null as soon as the old one is dropped, which may be before the load has
        // ended. The extra time lets a late picture arrive and fail the check below.
        waitUntil([] { return false; }, 200);
        EXPECT_FALSE(model.hasCover()) << path.toStdString();
        // Bringing the good cover back shows that a failed load does not stop later ones. It also
        // gives the next path a cover to lose; otherwise its wait for a null cover would pass at
        // once.
        players.coverUrl = QUrl::fromLocalFile(picture).toString();
        music.refresh();
        ASSERT_TRUE(waitUntil([&] { return model.hasCover(); }));
    }
}
