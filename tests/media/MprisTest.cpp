// SPDX-License-Identifier: GPL-3.0-or-later
// MPRIS reading against players that answer with the wrong types, on a private session bus.
#include "platform/linux/Mpris.h"
#include "platform/PlayerScripting.h"
#include "support/Processes.h"
#include "support/TestPlayer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusVariant>

#include <cmath>
#include <future>
#include <limits>

namespace {

// Feeds D-Bus replies of right and wrong types to the MPRIS readers and checks what survives. The
// case table pairs a raw reply body with the state expected from it. One test reads it with the
// asynchronous functions, the other through the blocking scripting port, both against a RawPlayer
// on the suite's private bus. That player is served by the test thread, so a test that blocks this
// thread while a call is open would leave the call unanswered.
class MprisTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QtDBus can marshal a custom struct, or a map such as QMap<QString, int>, once its type
        // is registered, so this comes before a case is sent.
        registerWrongTypes();
        bus = new PrivateBus;
        // The scripting port talks on the session bus: this one, before anything connects.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        delete bus;
        // The pointer is static and outlives the suite; clearing it leaves nothing dangling if the
        // suite is set up again in the same process.
        bus = nullptr;
    }

    // Reads the player without blocking this thread, which serves the player too.
    static std::optional<Mpris::PlayerState> read(const QDBusConnection &client,
                                                  const QString &busName)
    {
        QDBusPendingCall call = Mpris::readPlayerAsync(client, busName);
        // Polls instead of calling waitForFinished, which would block the thread that has to send
        // the answer.
        waitUntil([&] { return call.isFinished(); });
        return Mpris::playerFromReply(busName, call.reply());
    }

    // Shared by the tests of the suite, so a player must be gone before the next test registers
    // its own.
    static PrivateBus *bus;
};

PrivateBus *MprisTest::bus = nullptr;

QVariant variantOf(const QVariant &value)
{
    // QDBusVariant makes the value travel as a D-Bus variant, the form in which Properties.Get
    // returns a value; a bare QString would travel as a plain string.
    return QVariant::fromValue(QDBusVariant(value));
}

// Holds the right type for each key. The length is in microseconds: 180'000'000 is three minutes.
const QVariantMap goodMetadata{
    {"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/t/1"))},
    {"xesam:title", "Song"},
    {"xesam:artist", QStringList{"Ann", "Bo"}},
    {"mpris:artUrl", "file:///c.png"},
    {"mpris:length", qlonglong(180'000'000)},
};

Mpris::PlayerState state(const QString &status, const Mpris::Metadata &metadata,
                         std::optional<qint64> position = {}, std::optional<double> rate = {})
{
    // The bus name has to match the RawPlayer named "raw" in the first test, since whole states
    // are compared there. The second test registers another name and compares single fields.
    return {"org.mpris.MediaPlayer2.raw", status, metadata, position, rate};
}

// What goodMetadata must read as, field by field; change the two together.
const Mpris::Metadata good{"/t/1", "Song", {"Ann", "Bo"}, "file:///c.png", 180'000'000};

struct Case
{
    const char *name;
    // The arguments of the reply message. One property map is the valid shape; none, or two, is
    // refused.
    QVariantList body;
    // nullopt means the whole reply is refused. A state with empty fields means the reply was
    // accepted and the unusable values were dropped.
    std::optional<Mpris::PlayerState> read;
};

std::vector<Case> getAllCases()
{
    const qint64 int64Max = std::numeric_limits<qint64>::max();
    // Takes a QVariant rather than a map, so that the metadata itself can have the wrong type.
    const auto withMetadata = [](const QVariant &metadata) {
        return QVariantList{QVariantMap{{"PlaybackStatus", "Playing"}, {"Metadata", metadata}}};
    };
    const auto withValues = [](const QVariantMap &values) {
        QVariantMap properties{{"PlaybackStatus", "Paused"}};
        // Inserting a map replaces values under the same key, so a case could also override the
        // default status.
        properties.insert(values);
        return QVariantList{properties};
    };
    // Keeps a valid title beside the values under test: if one bad value discarded the whole
    // metadata, the missing title would show it.
    const auto withMetadataValues = [](const QVariantMap &values) {
        QVariantMap metadata{{"xesam:title", "Song"}};
        metadata.insert(values);
        return QVariantList{QVariantMap{{"PlaybackStatus", "Paused"}, {"Metadata", metadata}}};
    };
    Mpris::Metadata onlyTitle;
    onlyTitle.title = "Song";
    Mpris::Metadata longest = onlyTitle;
    // Expected for qulonglong(-1), which is 2^64-1 and does not fit a qint64: the length is capped
    // at the largest value, not wrapped to -1.
    longest.lengthMicroseconds = int64Max;
    // Out-of-range numbers are treated by kind. Position -5 and rate -1.0 become 0, and rate 1e9
    // becomes maxRate, but a NaN or infinite rate is absent, and so is a negative or infinite
    // length. Other numeric types are converted: position 1.5e6 reads as 1'500'000 and an int32
    // length of 5 as 5.
    return {
        {"well formed",
         {QVariantMap{{"PlaybackStatus", "Playing"},
                      {"Metadata", goodMetadata},
                      {"Position", qlonglong(3'000'000)},
                      {"Rate", 2.0}}},
         state("Playing", good, 3'000'000, 2.0)},
        // Metadata of another type: the rest of the reply still counts.
        {"metadata a{ss}",
         withMetadata(QVariant::fromValue(QMap<QString, QString>{{"xesam:title", "Song"}})),
         state("Playing", {})},
        {"metadata a{si}", withMetadata(QVariant::fromValue(QMap<QString, int>{{"x", 1}})),
         state("Playing", {})},
        {"metadata a string", withMetadata("Song"), state("Playing", {})},
        {"metadata a struct", withMetadata(QVariant::fromValue(WrongStruct{"Song", 5})),
         state("Playing", {})},
        // A reply that is not a property map at all.
        {"reply a{ss}",
         {QVariant::fromValue(QMap<QString, QString>{{"PlaybackStatus", "x"}})},
         std::nullopt},
        {"reply a string", {"Playing"}, std::nullopt},
        {"reply a struct", {QVariant::fromValue(WrongStruct{"Playing", 1})}, std::nullopt},
        {"empty reply", {}, std::nullopt},
        {"two maps", {QVariantMap{}, QVariantMap{}}, std::nullopt},
        // Values of the wrong type are absent.
        {"wrong value types",
         {QVariantMap{{"PlaybackStatus", 5}, {"Position", "3"}, {"Rate", "fast"}}},
         state("", {})},
        {"metadata values of the wrong type",
         withMetadataValues({{"xesam:artist", 5},
                             {"mpris:artUrl", QStringList{"a"}},
                             {"mpris:length", "long"},
                             {"mpris:trackid", 7}}),
         state("Paused", onlyTitle)},
        {"title not a string",
         {QVariantMap{{"PlaybackStatus", "Paused"},
                      {"Metadata", QVariantMap{{"xesam:title", QStringList{"Song"}}}}}},
         state("Paused", {})},
        // Numbers are kept to their meaning.
        {"negative position, rate", withValues({{"Position", qlonglong(-5)}, {"Rate", -1.0}}),
         state("Paused", {}, 0, 0.0)},
        {"non-finite rate", withValues({{"Rate", std::nan("")}}), state("Paused", {})},
        {"infinite rate", withValues({{"Rate", std::numeric_limits<double>::infinity()}}),
         state("Paused", {})},
        {"absurd rate", withValues({{"Rate", 1e9}}), state("Paused", {}, {}, Mpris::maxRate)},
        {"integer rate, position as double", withValues({{"Rate", 2}, {"Position", 1.5e6}}),
         state("Paused", {}, 1'500'000, 2.0)},
        {"largest length", withMetadataValues({{"mpris:length", qulonglong(-1)}}),
         state("Paused", longest)},
        {"negative length", withMetadataValues({{"mpris:length", qlonglong(-3)}}),
         state("Paused", onlyTitle)},
        {"infinite length",
         withMetadataValues({{"mpris:length", std::numeric_limits<double>::infinity()}}),
         state("Paused", onlyTitle)},
        {"length as int32", withMetadataValues({{"mpris:length", 5}}),
         state("Paused", {{}, "Song", {}, {}, 5})},
    };
}

} // namespace

TEST_F(MprisTest, RepliesAreReadOnlyWhenTheirTypesAreRight)
{
    RawPlayer player(bus->address(), "raw");
    ASSERT_TRUE(player.isRegistered());
    const QDBusConnection client = QDBusConnection::connectToBus(bus->address(), "client");
    for (const Case &c : getAllCases()) {
        // Set before the call goes out, because the player answers with the body it holds at that
        // moment.
        player.getAllReply = c.body;
        EXPECT_EQ(read(client, player.busName()), c.read) << c.name;
    }

    // A Get reply counts when it holds a variant with a string inside. The same string without the
    // variant is refused, as is a variant around a number or a map.
    const struct
    {
        const char *name;
        QVariantList body;
        std::optional<QString> entry;
    } gets[] = {
        {"variant string", {variantOf("vlc")}, "vlc"},
        {"plain string", {"vlc"}, std::nullopt},
        {"variant number", {variantOf(5)}, std::nullopt},
        {"variant map of strings",
         {variantOf(QVariant::fromValue(QMap<QString, QString>{{"a", "b"}}))},
         std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto &g : gets) {
        player.getReply = g.body;
        QDBusPendingCall call = Mpris::desktopEntryAsync(client, player.busName());
        waitUntil([&] { return call.isFinished(); });
        EXPECT_EQ(Mpris::stringFromGetReply(call.reply()), g.entry) << g.name;
    }
}

// The scripting fallback reads the player inside the app: a wrong type there must not bring
// the app down.
TEST_F(MprisTest, ScriptingFallbackSurvivesPlayersOfTheWrongTypes)
{
    // Registered as "spotify" because the port is asked for Spotify below.
    RawPlayer player(bus->address(), "spotify");
    ASSERT_TRUE(player.isRegistered());
    const auto scripting = createSystemPlayerScripting();
    for (const Case &c : getAllCases()) {
        player.getAllReply = c.body;
        // The port blocks; it runs off this thread, which serves the player.
        auto answer = std::async(std::launch::async,
                                 [&] { return scripting->currentTrack("Spotify", true); });
        // A zero timeout turns wait_for into a plain check, so waitUntil can keep serving the
        // player. Calling get() first would block this thread while the worker waits for it.
        waitUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        const auto text = answer.get();
        // The port must answer exactly where the direct reader accepts the reply, so both tests
        // share one table.
        EXPECT_EQ(text.has_value(), c.read.has_value()) << c.name;
        // Compares the title alone, the first field of the answer. It is escaped in the
        // expectation because the answer carries it escaped.
        if (text && c.read && c.read->playbackStatus != "Stopped")
            EXPECT_TRUE(text->startsWith(escapeAnswerField(c.read->metadata.title) + "|||"))
                << c.name;
    }
}
