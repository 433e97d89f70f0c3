// SPDX-License-Identifier: GPL-3.0-or-later
// The real media adapter and the real music service on a private session bus, against test
// players of our own.
#include "media/MusicService.h"
#include "platform/Applications.h"
#include "platform/Clock.h"
#include "platform/PlayerScripting.h"
#include "platform/linux/Mpris.h"
#include "support/Fakes.h"
#include "support/Images.h"
#include "support/Processes.h"
#include "support/TestPlayer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <limits>

#include <unistd.h>

namespace {

// Runs the adapter program on a private bus, with players that live inside the test process. One
// long-lived child streams a JSON record per line, which waitForRecord reads, while command()
// starts a short-lived child for each send or seek. The players answer on the test's own event
// loop, so waiting has to keep that loop running instead of blocking it. Most direct adapter tests
// set up players, start the stream and then compare records with the calls the players noted. The
// two MusicService tests let the service start the adapter itself and pass the bus on through the
// process environment.
class MediaAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        // The children keep the ordinary environment except for the bus and the runtime directory,
        // so they see neither the players nor the runtime files of the user's own session.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
    }

    void startStream()
    {
        stream.setProcessEnvironment(env);
        stream.start(FENLO_MEDIA_ADAPTER, {"stream", "--no-diff", "--debounce=50"});
        ASSERT_TRUE(stream.waitForStarted());
    }

    // Waits for a record that satisfies `matches`, keeping every record read on the way.
    bool waitForRecord(const std::function<bool(const QJsonObject &)> &matches,
                       int timeoutMs = 5000)
    {
        return waitUntil(
            [&] {
                // Only whole lines are taken; a record that has arrived in part stays buffered
                // until its line feed comes.
                while (stream.canReadLine()) {
                    const QJsonObject payload = QJsonDocument::fromJson(stream.readLine())
                                                    .object()
                                                    .value("payload")
                                                    .toObject();
                    // Stored before the test of the record, so after a match this is the matching
                    // record and after a timeout the newest one read. Records behind a match stay
                    // unread for the next wait.
                    last = payload;
                    if (matches(payload))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    static auto titled(const QString &title)
    {
        // The title is captured by value, because the returned function outlives the argument it
        // was made from.
        return [title](const QJsonObject &p) { return p.value("title").toString() == title; };
    }

    // Gives the child's exit code: the tests expect 0 for a command that was carried out and 2 for
    // one whose arguments are refused.
    int command(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(FENLO_MEDIA_ADAPTER, arguments);
        // The test players answer on this thread's event loop.
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
        return process.exitCode();
    }

    // Members are destroyed in reverse order, so the stream, whose destructor kills a child still
    // running, goes before the directory and the bus that child uses.
    PrivateBus bus;
    QTemporaryDir runtime;
    QProcessEnvironment env;
    QProcess stream;
    QJsonObject last;
};

} // namespace

TEST_F(MediaAdapterTest, StreamFollowsPlayersAppearingChangingAndVanishing)
{
    startStream();
    // With no player on the bus the payload is empty. Waiting for that record first makes sure the
    // player below really appears while the stream is running, instead of being found at its
    // start.
    ASSERT_TRUE(waitForRecord([](const QJsonObject &p) { return p.isEmpty(); }));

    const QByteArray cover = pngBytes(64, 64, Qt::red);
    QFile coverFile(runtime.filePath("cover.png"));
    ASSERT_TRUE(coverFile.open(QIODevice::WriteOnly));
    coverFile.write(cover);
    coverFile.close();

    TestPlayer first(bus.address(), "fenlotest");
    ASSERT_TRUE(first.isRegistered());
    first.setPosition(12'000'000);
    // Players speak in microseconds and records in seconds, so 180'000'000 arrives as a duration
    // of 180.0.
    first.setTrack("Song A", {"Ann", "Bo"}, 180'000'000,
                   QUrl::fromLocalFile(coverFile.fileName()).toString());
    first.setStatus("Playing");
    ASSERT_TRUE(waitForRecord([](const QJsonObject &p) {
        return p.value("title") == "Song A" && p.value("playing").toBool();
    }));
    EXPECT_EQ(last.value("artist").toString(), "Ann, Bo");
    EXPECT_EQ(last.value("bundleIdentifier").toString(), "fenlo-test-player");
    EXPECT_EQ(last.value("duration").toDouble(), 180.0);
    // Read when the player appeared, moved on to when the record was written.
    EXPECT_NEAR(last.value("elapsedTime").toDouble(), 12.0, 1.0);
    EXPECT_EQ(QByteArray::fromBase64(last.value("artworkData").toString().toLatin1()), cover);

    // This track has no cover address, so the record must not carry over the cover of Song A.
    first.setTrack("Song B", {"Cy"}, 200'000'000);
    ASSERT_TRUE(waitForRecord(titled("Song B")));
    EXPECT_FALSE(last.contains("artworkData"));

    // A paused newcomer does not take over from a playing player...
    TestPlayer second(bus.address(), "othertest.instance7");
    second.setTrack("Other", {"Dee"}, 100'000'000);
    second.setStatus("Paused");
    // The result is dropped because no such record should come. If one did, it would be left in
    // last and fail the next check.
    waitForRecord(titled("Other"), 500);
    EXPECT_EQ(last.value("title").toString(), "Song B");

    // ...and when both are paused, the one just paused is the one shown.
    first.setStatus("Paused");
    ASSERT_TRUE(waitForRecord([](const QJsonObject &p) { return !p.value("playing").toBool(); }));
    EXPECT_EQ(last.value("title").toString(), "Song B");

    first.unregister();
    // The paused player was passed over until now; it is reported once it is the only one left.
    ASSERT_TRUE(waitForRecord(titled("Other")));
    second.unregister();
    ASSERT_TRUE(waitForRecord([](const QJsonObject &p) { return p.isEmpty(); }));
}

TEST_F(MediaAdapterTest, OneShotCommandsActOnThePlayerTheStreamReports)
{
    // The paused player comes first both by name and by order of creation, so picking simply the
    // first one would choose wrongly.
    TestPlayer paused(bus.address(), "aaa");
    paused.setTrack("Quiet", {"Q"}, 100'000'000);
    paused.setStatus("Paused");
    TestPlayer playing(bus.address(), "zzz");
    playing.setTrack("Loud", {"L"}, 100'000'000);
    playing.setStatus("Playing");

    startStream();
    ASSERT_TRUE(waitForRecord(titled("Loud")));

    // The players note each call they receive: send 2 arrives as PlayPause and send 4 as Next.
    EXPECT_EQ(command({"send", "2"}), 0);
    EXPECT_EQ(playing.calls, QStringList{"PlayPause"});
    EXPECT_EQ(playing.status(), "Paused");
    ASSERT_TRUE(waitForRecord([](const QJsonObject &p) { return !p.value("playing").toBool(); }));

    // Both paused now: the stream keeps the one just paused, and so do the commands.
    EXPECT_EQ(command({"send", "4"}), 0);
    // The position is in microseconds, so this is 30 s. SetPosition also has to name the current
    // track, since MPRIS players ignore it for any other.
    EXPECT_EQ(command({"seek", "30000000"}), 0);
    EXPECT_EQ(playing.calls,
              (QStringList{"PlayPause", "Next", "SetPosition /org/fenlo/track/1 30000000"}));
    EXPECT_TRUE(paused.calls.isEmpty());

    // An unsupported command number and a position that is not a number are both refused with exit
    // code 2.
    EXPECT_EQ(command({"send", "7"}), 2);
    EXPECT_EQ(command({"seek", "soon"}), 2);
}

TEST_F(MediaAdapterTest, PlayersOfTheWrongTypesDoNotStopTheStream)
{
    // Qt D-Bus can only send custom types that have been registered, so this comes before any of
    // them is put in a reply or signal.
    registerWrongTypes();
    // MPRIS metadata is a map from strings to variants. These values travel as a map of plain
    // strings, a map of integers and a struct, which have other D-Bus signatures even where the
    // contents look alike.
    const QVariant mapOfStrings =
        QVariant::fromValue(QMap<QString, QString>{{"xesam:title", "Bad"}});
    const QVariant mapOfIntegers = QVariant::fromValue(QMap<QString, int>{{"xesam:title", 1}});
    const QVariant aStruct = QVariant::fromValue(WrongStruct{"Bad", 1});
    const QString player = "org.mpris.MediaPlayer2.Player";

    RawPlayer raw(bus.address(), "raw");
    ASSERT_TRUE(raw.isRegistered());
    // Set before the stream starts, so the adapter's first look at this player already meets a
    // body of the wrong type.
    raw.getAllReply = {QVariantMap{{"PlaybackStatus", "Paused"}, {"Metadata", mapOfStrings}}};
    raw.getReply = {mapOfStrings};
    TestPlayer good(bus.address(), "good");
    startStream();

    // Each round: a reply body and signal bodies of the wrong types, then a change of the good
    // player, which must still come through.
    const struct
    {
        QVariantList getAll;
        QVariantList propertiesChanged;
    } rounds[] = {
        {{QVariantMap{{"PlaybackStatus", "Paused"}, {"Metadata", mapOfIntegers}}},
         {player, QVariantMap{{"Metadata", mapOfStrings}}, QStringList{}}},
        {{QVariantMap{{"PlaybackStatus", "Paused"}, {"Metadata", aStruct}}},
         {player, QVariantMap{{"Metadata", aStruct}, {"Rate", "fast"}}, QStringList{}}},
        {{QVariantMap{{"PlaybackStatus", "Paused"}, {"Metadata", "Bad"}}},
         {player, mapOfStrings, QStringList{}}},
        {{mapOfStrings}, {player, QVariantMap{{"PlaybackStatus", 5}}, QStringList{}}},
        {{"Playing"}, {player, "Metadata"}},
        {{aStruct}, {aStruct}},
        {{}, {}},
    };
    int n = 0;
    for (const auto &round : rounds) {
        // The reply is changed before the signal goes out, so a fetch caused by the signal gets
        // this round's body.
        raw.getAllReply = round.getAll;
        raw.emitSignal("org.freedesktop.DBus.Properties", "PropertiesChanged",
                       round.propertiesChanged);
        // Seeked normally carries a 64-bit position; here it carries text.
        raw.emitSignal(player, "Seeked", {"not a position"});
        // A new title for each round, so that a late record from an earlier round cannot satisfy
        // the wait.
        const QString title = QString("Song %1").arg(++n);
        good.setTrack(title, {"Ann"}, 100'000'000);
        good.setStatus("Playing");
        ASSERT_TRUE(waitForRecord(titled(title))) << n;
        EXPECT_EQ(stream.state(), QProcess::Running);
    }
}

TEST_F(MediaAdapterTest, AHungPlayerDelaysNoOtherPlayersRecords)
{
    RawPlayer hung(bus.address(), "hung");
    // Set before the stream starts, so the adapter meets the silent player together with the two
    // that answer.
    hung.hang = true;
    TestPlayer one(bus.address(), "one");
    TestPlayer two(bus.address(), "two");
    one.setTrack("One 0", {"A"}, 100'000'000);
    one.setStatus("Playing");
    startStream();

    // Every record comes well before a call to the hung player could even time out.
    const int bound = Mpris::callTimeoutMs - 500;
    ASSERT_TRUE(waitForRecord(titled("One 0"), bound));
    for (int i = 1; i <= 4; ++i) {
        // The players take turns: odd rounds use two ("Two 1"), even rounds use one ("One 2"). The
        // other is paused first, which leaves a single playing player for the stream to report.
        TestPlayer &player = i % 2 ? two : one;
        TestPlayer &other = i % 2 ? one : two;
        const QString title = QString("%1 %2").arg(i % 2 ? "Two" : "One").arg(i);
        other.setStatus("Paused");
        player.setTrack(title, {"B"}, 100'000'000);
        player.setStatus("Playing");
        EXPECT_TRUE(waitForRecord(titled(title), bound)) << title.toStdString();
    }
}

TEST_F(MediaAdapterTest, PlayReachesTheLastPlayerShownAfterItStopped)
{
    TestPlayer player(bus.address(), "stopper");
    player.setTrack("Song", {"A"}, 100'000'000);
    player.setStatus("Playing");
    startStream();
    ASSERT_TRUE(waitForRecord(titled("Song")));
    player.setStatus("Stopped");
    // A stopped player gives an empty payload although it is still on the bus.
    ASSERT_TRUE(waitForRecord([](const QJsonObject &p) { return p.isEmpty(); }));

    // The command runs in a new process after the stream has gone empty, and it must still find
    // the player that was shown last.
    EXPECT_EQ(command({"send", "2"}), 0);
    EXPECT_EQ(player.calls, QStringList{"PlayPause"});
    EXPECT_EQ(player.status(), "Playing");
}

TEST_F(MediaAdapterTest, SeekToTheEndOfTheLongestTrackStaysInRange)
{
    const qint64 longest = std::numeric_limits<qint64>::max();
    TestPlayer player(bus.address(), "long");
    player.setTrack("Endless", {"A"}, longest);
    player.setStatus("Paused");
    startStream();
    ASSERT_TRUE(waitForRecord(titled("Endless")));
    const double duration = last.value("duration").toDouble();
    EXPECT_GT(duration, 9e12);

    // The nearest double to 9223372036854775807 is 2^63, one more than a qint64 can hold, so the
    // way through seconds and back cannot be exact. The computed argument and the exact one must
    // both reach the player as the largest qint64.
    EXPECT_EQ(command({"seek", MusicService::seekArgument(duration)}), 0);
    EXPECT_EQ(command({"seek", QString::number(longest)}), 0);
    EXPECT_EQ(player.calls,
              (QStringList{QString("SetPosition /org/fenlo/track/1 %1").arg(longest),
                           QString("SetPosition /org/fenlo/track/1 %1").arg(longest)}));
}

TEST_F(MediaAdapterTest, MusicServicePositionFollowsAPlayerAtDoubleSpeed)
{
    TestPlayer player(bus.address(), "fast");
    // The length is one hour, so the position cannot reach the end of the track during the wait.
    player.setTrack("Lecture", {"Speaker"}, 3600'000'000);
    player.setPosition(0);
    player.setStatus("Playing");
    player.setRate(2);

    // The adapter child finds the private bus through the environment.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    NoPlayers players;
    NoApplications applications;
    const auto clock = createSystemClock();
    MusicService music({players, applications, *clock}, FENLO_MEDIA_ADAPTER);
    music.start();
    ASSERT_TRUE(waitUntil([&] { return music.track() && music.track()->title == "Lecture"; }));
    EXPECT_EQ(music.track()->playbackRate, 2);

    // Ten seconds at double speed move the player on by about 20 s, hence the bound of 19 below. A
    // service that ignored the rate would be near 10 s, far outside the tolerance of one second.
    waitUntil([] { return false; }, 10000);
    // With no position this becomes -1, which fails the comparison instead of passing unnoticed.
    const double shown = music.position(clock->now()).value_or(-1);
    const double own = player.position() / 1e6;
    EXPECT_GT(own, 19);
    EXPECT_NEAR(shown, own, 1.0);
    music.stop();
}

TEST_F(MediaAdapterTest, MusicServiceFollowsTheRealAdapterAndFallsBackWhenItDies)
{
    // The service's adapter and its player port use this process's session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QTemporaryDir data;
    QDir(data.path()).mkpath("applications");
    // The file name matches the identifier the test players report, which is how the track gets
    // the name Test Player.
    QFile entry(data.filePath("applications/fenlo-test-player.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Test Player\nName[es]=Reproductor\n");
    entry.close();
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // With English asked for, the plain Name must be used and not the Spanish one.
    qputenv("LANGUAGE", "en");

    TestPlayer player(bus.address(), "fenlotest");
    player.setTrack("Song A", {"Ann"}, 180'000'000);
    player.setStatus("Playing");

    const auto scripting = createSystemPlayerScripting();
    const auto applications = createSystemApplications();
    const auto clock = createSystemClock();
    MusicService music({*scripting, *applications, *clock}, FENLO_MEDIA_ADAPTER);
    music.start();
    EXPECT_TRUE(music.usesSystemMedia());
    ASSERT_TRUE(waitUntil([&] { return music.track() && music.track()->title == "Song A"; }));
    EXPECT_TRUE(music.track()->isPlaying);
    EXPECT_EQ(music.track()->playerName, "Test Player");
    EXPECT_EQ(music.track()->duration, 180.0);

    // Goes all the way round: the service sends the command, the player pauses, and the service
    // learns of it through the stream.
    music.send("2", "playpause");
    ASSERT_TRUE(waitUntil([&] { return !music.track()->isPlaying; }));
    EXPECT_EQ(player.calls, QStringList{"PlayPause"});

    // KILL cannot be caught, so the adapter gets no chance to finish in an orderly way. -P keeps
    // to children of this process and -f matches the whole command line, so adapters started by
    // other programs are left alone.
    QProcess::execute(
        "pkill", {"-KILL", "-P", QString::number(getpid()), "-f", "fenlo-media-adapter stream"});
    EXPECT_TRUE(waitUntil([&] { return !music.usesSystemMedia(); }, 3000));
    // Until the adapter is back, commands go nowhere.
    music.send("2", "playpause");
    // Waits the full 200 ms, so that a call which wrongly got through would show up in the list.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(player.calls, QStringList{"PlayPause"});

    // After a pause the adapter is started again and follows the player as before.
    ASSERT_TRUE(waitUntil([&] { return music.usesSystemMedia(); },
                          int(MusicService::firstRestartDelay * 1000) + 3000));
    // A title set only after the restart shows that the new child follows the player and that the
    // track is not left over from the old one.
    player.setTrack("Song B", {"Bo"}, 100'000'000);
    ASSERT_TRUE(waitUntil([&] { return music.track() && music.track()->title == "Song B"; }));
    music.send("2", "playpause");
    // Two calls in all: the first pause and this one. The command sent while the adapter was down
    // was dropped, not kept for later.
    EXPECT_TRUE(waitUntil([&] { return player.calls.size() == 2; }));
    music.stop();
}
