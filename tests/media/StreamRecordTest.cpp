// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/StreamRecord.h"

#include <gtest/gtest.h>

namespace {

// The expected values below start from this helper and then set the fields their input line should
// yield.
StreamUpdate track(const char *title)
{
    StreamUpdate update;
    update.title = title;
    return update;
}

} // namespace

TEST(StreamRecordTest, ParsesEachKindOfLine)
{
    StreamUpdate full = track("Song");
    full.artist = "Artist";
    full.playing = true;
    // The line names both parent.app and child.app, and the parent's identifier wins.
    full.bundleID = "parent.app";
    full.artworkData = QByteArray("hello");
    full.duration = 180;
    full.elapsed = 12.5;

    // Here the parent identifier is the number 7, not a string, so the parser falls back to
    // bundleIdentifier.
    StreamUpdate fallbackID = track("T");
    fallbackID.bundleID = "child.app";
    // A duration given as the string "180" is not converted. It is left unset and the rest of the
    // update stands.
    StreamUpdate noDuration = track("T");
    StreamUpdate numericDuration = track("T");
    numericDuration.duration = 180.0;
    // The backslash and n in this case's raw literal are a JSON escape, so the decoded artwork
    // text has a line feed inside it, which base64 decoding skips.
    StreamUpdate brokenLines = track("T");
    brokenLines.artworkData = QByteArray("hello");
    // Artwork with missing or misplaced padding is dropped, while the title still makes a valid
    // update.
    StreamUpdate badArtwork = track("T");

    const struct
    {
        const char *line;
        // StreamEmpty stands for a payload object without a usable title, StreamInvalid for text
        // that is not JSON or has no payload object.
        StreamParseResult result;
    } cases[] = {
        {R"({"payload":{"title":"Song","artist":"Artist","playing":true,
             "parentApplicationBundleIdentifier":"parent.app","bundleIdentifier":"child.app",
             "artworkData":"aGVsbG8=","duration":180,"elapsedTime":12.5,"extra":1}})",
         full},
        {R"({"payload":{}})", StreamEmpty{}},
        {R"({"payload":{"title":""}})", StreamEmpty{}},
        {R"({"payload":{"title":5}})", StreamEmpty{}},
        {R"({"payload":{"title":"T"}})", track("T")},
        {R"({"payload":"title"})", StreamInvalid{}},
        {R"({"title":"T"})", StreamInvalid{}},
        {R"(["payload"])", StreamInvalid{}},
        {"", StreamInvalid{}},
        {"not json", StreamInvalid{}},
        {R"({"payload":{"title":"T","parentApplicationBundleIdentifier":7,
             "bundleIdentifier":"child.app"}})",
         fallbackID},
        {R"({"payload":{"title":"T","duration":"180"}})", noDuration},
        {R"({"payload":{"title":"T","duration":180}})", numericDuration},
        {R"({"payload":{"title":"T","artworkData":"aGVs\nbG8="}})", brokenLines},
        {R"({"payload":{"title":"T","artworkData":"aGVsbG8"}})", badArtwork},
        {R"({"payload":{"title":"T","artworkData":"a=GVsbG8"}})", badArtwork},
    };
    // Raw literals that span source lines hold real line feeds. They become spaces so the parser
    // gets one line, while the two-character escape in the artwork case stays as it is.
    for (const auto &c : cases)
        EXPECT_EQ(parseStreamLine(QByteArray(c.line).replace('\n', ' ')), c.result) << c.line;
}

TEST(StreamRecordTest, LineBufferCutsLinesAcrossReads)
{
    LineBuffer buffer;
    // Without a line feed nothing is returned, and the 11 bytes wait for the next append.
    EXPECT_TRUE(buffer.append("{\"payload\":").isEmpty());
    EXPECT_EQ(buffer.append("{}}\n"), QByteArrayList{"{\"payload\":{}}"});
    // The cut is at the line feed alone, so a carriage return stays on the end of its line.
    EXPECT_EQ(buffer.append("a\nb\r\nc\n"), (QByteArrayList{"a", "b\r", "c"}));
    // An empty line is delivered, not skipped.
    EXPECT_EQ(buffer.append("\n"), QByteArrayList{""});
    EXPECT_TRUE(buffer.append("tail without feed").isEmpty());
    EXPECT_EQ(buffer.pendingBytes(), 17);
}

TEST(StreamRecordTest, OversizedLineIsDroppedAndReadingGoesOn)
{
    LineBuffer buffer(16);
    EXPECT_TRUE(buffer.append(QByteArray(10, 'x')).isEmpty());
    // 10 + 10 bytes exceed the limit of 16, so the partial line is thrown away at once and nothing
    // stays pending.
    EXPECT_TRUE(buffer.append(QByteArray(10, 'x')).isEmpty());
    EXPECT_EQ(buffer.pendingBytes(), 0);
    EXPECT_TRUE(buffer.append(QByteArray(100, 'x')).isEmpty());
    EXPECT_EQ(buffer.pendingBytes(), 0);
    // "xx" still belongs to the dropped line. Its line feed ends the dropping, and "next" arrives
    // whole.
    EXPECT_EQ(buffer.append("xx\nnext\n"), QByteArrayList{"next"});
}

TEST(StreamRecordTest, Base64RoundTripsEveryTailLengthAndRejectsBadPadding)
{
    // Lengths 0 to 11 meet each remainder modulo 3, and so no, two and one padding characters.
    for (int length = 0; length < 12; ++length) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes.append(char(i * 37 + length));
        EXPECT_EQ(decodeLenientBase64(bytes.toBase64()), bytes) << length;
        EXPECT_EQ(decodeLenientBase64(bytes.toBase64().insert(0, " \r\n")), bytes) << length;
    }
    // The last two literals join into "aGVsbA==x", which has data after its padding.
    for (const char *bad : {"a", "aGVsbG8", "aGVsbG8==", "aG=sbG8=", "aGVsbG8=aGVs", "====",
                            "aGVsbA=="
                            "x"})
        EXPECT_FALSE(decodeLenientBase64(bad)) << bad;
}

TEST(StreamRecordTest, NumbersAreKeptToTheirMeaning)
{
    // Out-of-range values differ by field: a negative duration is dropped, a negative elapsed time
    // becomes 0, and a rate is clamped between 0 and maxPlaybackRate. An unusable rate reads as 1.
    const struct
    {
        const char *payload;
        std::optional<double> duration;
        std::optional<double> elapsed;
        double rate;
    } cases[] = {
        {R"("duration":180,"elapsedTime":12)", 180.0, 12.0, 1},
        {R"("duration":-5,"elapsedTime":-3)", std::nullopt, 0.0, 1},
        {R"("duration":0)", 0.0, std::nullopt, 1},
        // Longer than a day is no track's length: a player's placeholder for "endless".
        {R"("duration":86400)", 86400.0, std::nullopt, 1},
        {R"("duration":86400.5)", std::nullopt, std::nullopt, 1},
        {R"("duration":9223372036854.775807)", std::nullopt, std::nullopt, 1},
        {R"("duration":1e999,"elapsedTime":-1e999)", std::nullopt, std::nullopt, 1},
        {R"("playbackRate":2)", std::nullopt, std::nullopt, 2},
        {R"("playbackRate":1.25)", std::nullopt, std::nullopt, 1.25},
        {R"("playbackRate":0)", std::nullopt, std::nullopt, 0},
        {R"("playbackRate":-2)", std::nullopt, std::nullopt, 0},
        {R"("playbackRate":1e300)", std::nullopt, std::nullopt, maxPlaybackRate},
        {R"("playbackRate":1e999)", std::nullopt, std::nullopt, 1},
        {R"("playbackRate":"2")", std::nullopt, std::nullopt, 1},
        {R"("playbackRate":null)", std::nullopt, std::nullopt, 1},
    };
    for (const auto &c : cases) {
        // The title keeps the payload from being read as StreamEmpty, and the closing braces
        // complete the object.
        const QByteArray line = QByteArray(R"({"payload":{"title":"T",)") + c.payload + "}}";
        const StreamParseResult result = parseStreamLine(line);
        // A number JSON cannot hold may make the whole line unreadable; it must never pass.
        if (std::holds_alternative<StreamInvalid>(result)) {
            EXPECT_TRUE(QByteArray(c.payload).contains("1e999")) << c.payload;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<StreamUpdate>(result)) << c.payload;
        const auto &update = std::get<StreamUpdate>(result);
        EXPECT_EQ(update.duration, c.duration) << c.payload;
        EXPECT_EQ(update.elapsed, c.elapsed) << c.payload;
        EXPECT_EQ(update.playbackRate, c.rate) << c.payload;
    }
}
