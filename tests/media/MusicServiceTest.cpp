// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/MusicService.h"
#include "media/ArtworkTint.h"
#include "platform/Applications.h"
#include "platform/Clock.h"
#include "platform/PlayerScripting.h"
#include "support/Fakes.h"
#include "support/Images.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// Drives MusicService with hand-made stream records, scripted answers, and a clock and timers
// moved by hand, then checks the track, position, cover and tint it arrives at. Records go in
// through handle; the polling path starts at refresh, asks the PlayerScripting fake and parses its
// answer with trackFromAnswer. The restart test runs a real shell script as the adapter, so it
// waits for real process ends while its pauses pass on fake timers. The remaining tests call the
// static rules for seeking, scaling and tint directly.
struct FakeApplications : Applications
{
    QHash<QString, QString> names;
    std::optional<QString> displayName(const QString &id) const override
    {
        return names.contains(id) ? std::optional(names.value(id)) : std::nullopt;
    }
};

struct FakeScripting : PlayerScripting
{
    // One table gives both facts about a player: a key means it is running, and the value is its
    // answer. A key with nullopt is a running player that says nothing.
    QHash<QString, std::optional<QString>> answers;
    // Mutable because command is const in the interface, yet the fake has to record the call.
    mutable QStringList commands;
    bool isRunning(const QString &player) const override { return answers.contains(player); }
    std::optional<QString> currentTrack(const QString &player, bool) const override
    {
        // A missing key yields a default-constructed optional, so a player that is not running
        // gives no answer.
        return answers.value(player);
    }
    void command(const QString &player, const QString &command) const override
    {
        commands.append(player + ": " + command);
    }
};

// The artist and the length of 200 seconds are fixed, so two records with the same title are the
// same song. Elapsed and artwork stay absent unless given, which differs from zero or empty.
StreamUpdate record(const char *title, bool playing, std::optional<double> elapsed = {},
                    std::optional<QByteArray> art = {})
{
    StreamUpdate u;
    u.title = title;
    u.artist = "Artist";
    u.playing = playing;
    u.duration = 200;
    u.elapsed = elapsed;
    u.artworkData = art;
    return u;
}

class MusicServiceTest : public ::testing::Test
{
protected:
    FakeClock clock;
    FakeApplications applications;
    FakeScripting scripting;
    // Declared last: the service is given the three fakes, so it must be built after them and
    // destroyed before them.
    MusicService music{{scripting, applications, clock}, QString()};
};

} // namespace

TEST_F(MusicServiceTest, SameSongSameElapsedKeepsTheAnchor)
{
    music.handle(record("A", true, 10));
    clock.t += 5;
    music.handle(record("A", true, 10));
    // 10 at the anchor plus 5 seconds gives 15. The repeated 10 is a stale value; anchoring on it
    // again would throw the position back to 10.
    EXPECT_EQ(music.position(clock.t), 15);

    // Paused: re-anchored at the reported value, and the position stands still.
    music.handle(record("A", false, 16));
    clock.t += 30;
    EXPECT_EQ(music.position(clock.t), 16);

    // A new elapsed value re-anchors even with nothing else changed.
    music.handle(record("A", false, 40));
    EXPECT_EQ(music.position(clock.t), 40);
}

TEST_F(MusicServiceTest, PositionStaysWithinTheTrack)
{
    EXPECT_FALSE(music.position(clock.t));
    music.handle(record("A", true, 190));
    clock.t += 3600;
    EXPECT_EQ(music.position(clock.t), 200);
    // The clock is 3600 s past the anchor, so this asks for 3600 s before it: 190 - 3600 is
    // negative and is held at 0.
    EXPECT_EQ(music.position(clock.t - 7200), 0);

    StreamUpdate noLength = record("B", true, 5);
    // A zero length and a missing one count alike as unknown, and without a length there is no
    // position even though elapsed is 5.
    noLength.duration = 0;
    music.handle(noLength);
    EXPECT_FALSE(music.position(clock.t));
    noLength.duration.reset();
    music.handle(noLength);
    EXPECT_FALSE(music.position(clock.t));
    music.handle(record("C", true));
    EXPECT_FALSE(music.position(clock.t)) << "no elapsed value, no position";
}

TEST_F(MusicServiceTest, PositionMovesAtThePlaybackRate)
{
    StreamUpdate fast = record("A", true, 10);
    fast.playbackRate = 2;
    music.handle(fast);
    EXPECT_EQ(music.track()->playbackRate, 2);
    clock.t += 5;
    // 10 + 5 s × 2 = 20.
    EXPECT_EQ(music.position(clock.t), 20);

    // A new rate counts from the position the record brings, not from the old anchor.
    StreamUpdate slow = record("A", true, 20);
    slow.playbackRate = 0.5;
    music.handle(slow);
    clock.t += 10;
    // 20 + 10 s × 0.5 = 25.
    EXPECT_EQ(music.position(clock.t), 25);

    StreamUpdate still = record("A", true, 25);
    // Rate 0 stops the position although the record still says playing; it must not be mistaken
    // for a missing rate.
    still.playbackRate = 0;
    music.handle(still);
    clock.t += 10;
    EXPECT_EQ(music.position(clock.t), 25);
}

TEST_F(MusicServiceTest, CoverCarriesOverForTheSameSongOnly)
{
    QSignalSpy artworkChanges(&music, &MusicService::artworkChanged);
    // 600 × 600 pixels are shown at 240 × 240 points.
    music.handle(record("A", true, 0, pngBytes(600, 600, QColor(255, 0, 0))));
    ASSERT_FALSE(music.artwork().isNull());
    EXPECT_EQ(music.artwork().deviceIndependentSize(), QSizeF(240, 240));
    EXPECT_EQ(music.tint(), QColor(255, 0, 0));

    // This record brings no artwork. Title and artist are unchanged, so the earlier bytes and the
    // decoded picture stay.
    music.handle(record("A", false, 3));
    EXPECT_TRUE(music.track()->artworkData);
    EXPECT_FALSE(music.artwork().isNull());
    EXPECT_EQ(artworkChanges.count(), 1) << "the same cover is not decoded again";

    // Another title without artwork must drop the old cover, or song B would show the cover of A.
    music.handle(record("B", true));
    EXPECT_FALSE(music.track()->artworkData);
    EXPECT_TRUE(music.artwork().isNull());
    EXPECT_FALSE(music.tint());

    music.handle(record("C", true, 0, QByteArray("not an image")));
    // The bytes stay on the track even when they cannot be decoded, so artworkData being set does
    // not mean there is a picture; artwork() tells that.
    EXPECT_TRUE(music.track()->artworkData);
    EXPECT_TRUE(music.artwork().isNull());
    EXPECT_FALSE(music.tint());
}

TEST_F(MusicServiceTest, RecordsSetAndClearTheTrack)
{
    QSignalSpy trackChanges(&music, &MusicService::trackChanged);
    StreamUpdate u = record("A", true, 1);
    u.bundleID = "vlc";
    applications.names.insert("vlc", "VLC media player.app");
    music.handle(u);
    ASSERT_TRUE(music.track());
    // The ".app" ending is cut from the display name.
    EXPECT_EQ(music.track()->playerName, "VLC media player");
    // playerName is for display; player names the scripted player. It stays empty for a track that
    // came from the stream.
    EXPECT_TRUE(music.track()->player.isEmpty());
    music.handle(u);
    EXPECT_EQ(trackChanges.count(), 1) << "an equal track is not assigned again";

    // An invalid record changes nothing, while an empty one means that nothing is playing and
    // clears the track with its position.
    music.handle(StreamInvalid{});
    EXPECT_TRUE(music.track());
    music.handle(StreamEmpty{});
    EXPECT_FALSE(music.track());
    EXPECT_FALSE(music.position(clock.t));
}

TEST_F(MusicServiceTest, ScriptingAnswersBecomeTracks)
{
    // An answer needs title, artist and state; the cover URL is optional, and with two fields
    // there is no track. The state is playing for that word in either letter case and not playing
    // otherwise. Text that is no usable URL leaves the cover unset without losing the track.
    const struct
    {
        const char *answer;
        const char *player;
        std::optional<TrackInfo> track;
    } cases[] = {
        {"Song|||Band|||playing|||https://i.example/cover.jpg", "Spotify",
         TrackInfo{"Song",
                   "Band",
                   true,
                   QUrl("https://i.example/cover.jpg"),
                   {},
                   {},
                   "Spotify",
                   "Spotify"}},
        {"Song|||Band|||kPSP", "Spotify",
         TrackInfo{"Song", "Band", false, {}, {}, {}, "Spotify", "Spotify"}},
        {"Song|||Band|||PLAYING|||", "Music",
         TrackInfo{"Song", "Band", true, {}, {}, {}, "Music", "Music"}},
        {"Song|||Band", "Spotify", std::nullopt},
        {"Song|||Band|||paused|||not a url", "Spotify",
         TrackInfo{"Song", "Band", false, {}, {}, {}, "Spotify", "Spotify"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MusicService::trackFromAnswer(c.answer, c.player), c.track) << c.answer;
}

TEST_F(MusicServiceTest, SeparatorInsideAFieldDoesNotShiftTheOthers)
{
    // Moves the separator through the four fields in turn, then tries fields made of nothing but
    // the separator and a field ending in a backslash, which could swallow the separator that
    // follows it.
    const QStringList fields[] = {
        {"Ti|||tle", "Band", "paused", "https://i.example/a.jpg"},
        {"Title", "Ba|||nd", "paused", "https://i.example/a.jpg"},
        {"Title", "Band", "pa|||used", "https://i.example/a.jpg"},
        {"Title", "Band", "paused", "https://i.example/a|||.jpg"},
        {"|||", "|||", "paused", ""},
        {"back\\slash\\", "pipe | and || and \\|||", "playing", ""},
    };
    for (const QStringList &f : fields) {
        QStringList escaped;
        // Fields are escaped one by one before joining; escaping the joined text would hide the
        // real separators too.
        for (const QString &field : f)
            escaped.append(escapeAnswerField(field));
        const auto track = MusicService::trackFromAnswer(escaped.join("|||"), "Spotify");
        ASSERT_TRUE(track) << f.join(" / ").toStdString();
        EXPECT_EQ(track->title, f[0]);
        EXPECT_EQ(track->artist, f[1]);
        EXPECT_EQ(track->isPlaying, f[2] == "playing") << f.join(" / ").toStdString();
        // Holds for the first three rows. The URL with a separator in it comes back whole but is
        // not accepted as a URL, and an empty field gives none.
        EXPECT_EQ(track->artworkURL.has_value(), f[3] == "https://i.example/a.jpg");
    }
}

TEST_F(MusicServiceTest, PlayingPlayerWinsAndSpotifyIsAskedFirst)
{
    scripting.answers = {{"Spotify", "S|||a|||paused|||"}, {"Music", "M|||b|||playing|||"}};
    // Spotify answers first but is paused, so the playing Music wins. With both paused, below, the
    // first one asked is kept.
    EXPECT_EQ(MusicService::query(scripting, true, true)->title, "M");
    scripting.answers = {{"Spotify", "S|||a|||paused|||"}, {"Music", "M|||b|||paused|||"}};
    EXPECT_EQ(MusicService::query(scripting, true, true)->title, "S");
    // The first flag leaves Spotify out although it has an answer.
    EXPECT_EQ(MusicService::query(scripting, false, true)->title, "M");
    // An empty answer and no answer both count as no track.
    scripting.answers = {{"Spotify", ""}, {"Music", std::nullopt}};
    EXPECT_FALSE(MusicService::query(scripting, true, true));
}

TEST_F(MusicServiceTest, RefreshPollsOffTheMainThreadAndCommandsNeedAScriptedTrack)
{
    scripting.answers = {{"Spotify", "S|||a|||playing|||"}};
    // There is no track yet, so there is no scripted player to address and the command is dropped.
    music.send("2", "playpause");
    EXPECT_TRUE(scripting.commands.isEmpty());

    music.refresh();
    // refresh returns before the answer is in, so the track has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return music.track().has_value(); }));
    EXPECT_EQ(music.track()->player, "Spotify");

    music.send("2", "playpause");
    ASSERT_TRUE(waitUntil([&] { return !scripting.commands.isEmpty(); }));
    EXPECT_EQ(scripting.commands, QStringList{"Spotify: playpause"});

    // FakeScripting has no lock, so its answers change after the last poll has delivered its
    // track, not during one. With the table empty no player runs, and the next poll clears the
    // track.
    scripting.answers.clear();
    music.refresh();
    EXPECT_TRUE(waitUntil([&] { return !music.track().has_value(); }));
}

TEST(MusicServiceRestartTest, AnEndedAdapterStartsAgainAfterAGrowingPause)
{
    QTemporaryDir dir;
    const QString adapter = dir.filePath("adapter");
    QFile script(adapter);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
    // Closed before the service starts it: Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    FakeClock clock;
    FakeApplications applications;
    FakeScripting scripting;
    FakeTimers timers;
    MusicService music({scripting, applications, clock, &timers}, adapter);
    music.start();
    ASSERT_TRUE(music.usesSystemMedia());

    // Each pause is waited out, and the adapter ends again at once.
    const auto nextPause = [&]() -> std::optional<double> {
        // Exactly one timer may be pending, as two would mean two restarts for one ended adapter.
        // A failure comes back as nullopt, which the loop below records as -1.
        if (!waitUntil([&] { return !music.usesSystemMedia(); }) || timers.pending.size() != 1)
            return std::nullopt;
        const double pause = timers.pending.front().due - timers.now;
        // Fires the restart within this call, so the caller can check usesSystemMedia at once,
        // without waiting.
        timers.advance(pause);
        return pause;
    };
    std::vector<double> pauses;
    for (int i = 0; i < 7; ++i) {
        pauses.push_back(nextPause().value_or(-1));
        EXPECT_TRUE(music.usesSystemMedia()) << "started again after " << pauses.back() << " s";
    }
    // The pause doubles from 1 to 16 and is then capped at 30, where doubling would give 32. The
    // seventh round shows that it stays there.
    EXPECT_EQ(pauses, (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));

    // A stream that ran for minutes was not failing: back to the shortest pause.
    clock.t += 120;
    // The length of a run is read from the clock, the pause from the timers, and the two move
    // separately. In the loop the clock stood still, so those runs had no length and the pause
    // kept growing.
    EXPECT_EQ(nextPause(), 1);
    EXPECT_EQ(nextPause(), 2);

    // Quitting cancels a restart that is waiting.
    ASSERT_TRUE(waitUntil([&] { return !music.usesSystemMedia(); }));
    music.stop();
    // Longer than the largest pause of 30, so a restart left pending would fire here.
    timers.advance(60);
    // The condition never holds, so this just lets events run until the limit, giving a wrongly
    // started adapter time to show.
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(music.usesSystemMedia());
}

TEST(MusicServiceRulesTest, SeekSendsWholeMicrosecondsTruncated)
{
    EXPECT_EQ(MusicService::seekArgument(0), "0");
    EXPECT_EQ(MusicService::seekArgument(30), "30000000");
    // 1000000.9 microseconds is cut to 1000000, not rounded up.
    EXPECT_EQ(MusicService::seekArgument(1.0000009), "1000000");
    EXPECT_EQ(MusicService::seekArgument(12.3456789), "12345678");

    // Whatever the number, the argument is one the adapter takes: 0…the largest int64.
    const QString largest = QString::number(std::numeric_limits<qint64>::max());
    // NaN and both infinities become 0, while a finite number that is too large becomes the
    // maximum: 1e300 gives the largest int64 but INFINITY gives 0. The limit has to apply before
    // the conversion, since converting an out-of-range double to an integer is undefined in C++.
    const struct
    {
        double seconds;
        QString argument;
    } clamped[] = {
        {-1, "0"},         {-1e300, "0"},    {std::nan(""), "0"},
        {INFINITY, "0"},   {-INFINITY, "0"}, {9223372036854.775807, largest},
        {9.3e12, largest}, {1e300, largest}, {9.1e12, "9100000000000000000"},
    };
    for (const auto &c : clamped)
        EXPECT_EQ(MusicService::seekArgument(c.seconds), c.argument) << c.seconds;
}

TEST(ArtworkTintTest, DisplayCopySizes)
{
    // The shorter side is brought down to 240 and the other follows: 1000 × 500 becomes 480 × 240,
    // and 640 × 427 gives 359.7, rounded to 360. With a shorter side of 240 or less the image
    // keeps its size.
    const struct
    {
        QSize source;
        QSizeF points;
    } cases[] = {
        {{600, 600}, {240, 240}}, {{1000, 500}, {480, 240}}, {{500, 1000}, {240, 480}},
        {{640, 427}, {360, 240}}, {{200, 300}, {200, 300}},  {{240, 240}, {240, 240}},
    };
    for (const auto &c : cases) {
        QImage source(c.source, QImage::Format_RGB32);
        source.fill(Qt::blue);
        const QImage copy = ArtworkTint::downscaled(source, 240);
        EXPECT_EQ(copy.deviceIndependentSize(), c.points)
            << c.source.width() << "x" << c.source.height();
        // A reduced copy holds two pixels per point, so 240 × 240 points are 480 × 480 pixels.
        // Images left at their size are skipped.
        if (c.points != QSizeF(c.source))
            EXPECT_EQ(copy.size(), (c.points * 2).toSize());
    }
}

TEST(ArtworkTintTest, TintAveragesTheWholeCoverWithTransparencyTowardBlack)
{
    QImage flat(50, 50, QImage::Format_RGB32);
    flat.fill(QColor(30, 120, 200));
    EXPECT_EQ(ArtworkTint::averageColor(flat), QColor(30, 120, 200));

    QImage clear(50, 50, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(ArtworkTint::averageColor(clear), QColor(0, 0, 0));

    QImage half(2, 1, QImage::Format_RGB32);
    half.setPixel(0, 0, qRgb(200, 0, 0));
    half.setPixel(1, 0, qRgb(0, 0, 100));
    // Each channel is averaged on its own: red (200 + 0) / 2 = 100, blue (0 + 100) / 2 = 50.
    EXPECT_EQ(ArtworkTint::averageColor(half), QColor(100, 0, 50));
    EXPECT_FALSE(ArtworkTint::averageColor(QImage()));
}

namespace {

// A PNG of one colour; at one bit a pixel it stays small in memory however large it is.
QByteArray flatPng(int width, int height, const QColor &color, bool oneBit = true)
{
    // At 241 × 130000 one bit a pixel takes about 4 MB, 32 bits about 125 MB.
    QImage image(width, height, oneBit ? QImage::Format_Mono : QImage::Format_RGB32);
    if (oneBit) {
        // Both entries hold the same colour, so the index used by the fill makes no difference.
        image.setColorTable({color.rgb(), color.rgb()});
        image.fill(0);
    } else {
        image.fill(color);
    }
    return pngOf(image);
}

} // namespace

TEST_F(MusicServiceTest, CoversAreMeasuredBeforeDecodingAndTheDisplayCopyIsBounded)
{
    const QColor color(0, 128, 255);
    const struct
    {
        int width, height;
        bool shown;
        // The default makes one-bit images; the fifth row turns it off to send a 32-bit picture of
        // the same size through the reduced decoding.
        bool oneBit = true;
    } cases[] = {
        {241, 130000, false}, // one side too long: refused unread
        {8000, 6000, false},  // too many pixels
        {241, 16000, true},   // tall but allowed: the copy is bounded on both axes
        {3000, 3000, true},   // decoded at a reduced size
        {3000, 3000, true, false}, {600, 600, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A new title per case, so a refused cover cannot be hidden by the one carried over from
        // the case before.
        const QString title = QString::number(++n);
        const QByteArray png = flatPng(c.width, c.height, color, c.oneBit);
        music.handle(record(title.toLatin1().constData(), true, 0, png));
        const QString name = QString("%1x%2").arg(c.width).arg(c.height);
        ASSERT_TRUE(music.track()) << name.toStdString();
        EXPECT_EQ(music.track()->artworkData, png) << "the track keeps its bytes";
        EXPECT_EQ(!music.artwork().isNull(), c.shown) << name.toStdString();
        EXPECT_EQ(music.tint().has_value(), c.shown) << name.toStdString();
        if (!c.shown)
            continue;
        EXPECT_EQ(music.tint(), color) << name.toStdString();
        const QSizeF points = music.artwork().deviceIndependentSize();
        EXPECT_LE(std::min(points.width(), points.height()), 240) << name.toStdString();
        // The bound that matters for 241 × 16000: its short side is already near 240, so scaling
        // by that side alone would leave a copy almost 16000 points long.
        EXPECT_LE(std::max(points.width(), points.height()), 240 * ArtworkTint::maxDisplayAspect)
            << name.toStdString();
    }
}
