// SPDX-License-Identifier: GPL-3.0-or-later
// The media adapter's parts that need no bus: cover reading, records, positions.
#include "media/StreamRecord.h"
#include "media/adapter/AdapterRecord.h"
#include "media/adapter/ArtworkLoader.h"
#include "platform/linux/Mpris.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Tests three parts of the adapter separately: ArtworkLoader turns a cover address into bytes,
// AdapterRecord writes a player state and its cover as one JSON record, and
// Mpris::extrapolatedPosition moves a position on by elapsed time. Many of the cases sit at a
// limit, such as endless files, covers one byte over the cap or positions near the end of the
// integer range. Large records are handed to parseStreamLine, so the writer is checked against the
// code that reads it. The record and position tests start from the state made by playing() and
// change what they need.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

// Linux gives ru_maxrss in KiB, and it is a high-water mark that does not fall when memory is
// freed. The difference between two calls is therefore how far the peak rose in between.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// WriteOnly empties an existing file and keeps it in place, so a second call rewrites the same
// file instead of replacing it. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

Mpris::PlayerState playing(const QString &title)
{
    Mpris::PlayerState state;
    state.busName = "org.mpris.MediaPlayer2.test";
    state.playbackStatus = "Playing";
    state.metadata.title = title;
    state.metadata.artists = {"Artist"};
    return state;
}

// Bytes that are not JSON, or JSON without a payload, come back as an empty object, and value() on
// that gives Undefined.
QJsonObject payloadOf(const QByteArray &record)
{
    return QJsonDocument::fromJson(record).object().value("payload").toObject();
}

} // namespace

TEST(ArtworkLoaderTest, FilesThatNeverEndOrBlockGiveNoCoverQuickly)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("cover.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const long before = peakResidentKiB();
    // Each path fails in its own way: pagemap reports a size of 0 but has a great deal to read,
    // the FIFO has no writer, /dev/zero never ends, and the last two are a missing file and a
    // directory.
    for (const QString &path : {QString("/proc/self/pagemap"), fifo, QString("/dev/zero"),
                                dir.filePath("missing.png"), dir.path()}) {
        ArtworkLoader loader;
        QDeadlineTimer deadline(5000);
        EXPECT_FALSE(loader.bytesFor(QUrl::fromLocalFile(path).toString())) << path.toStdString();
        EXPECT_FALSE(deadline.hasExpired()) << path.toStdString();
    }
    // The reads stop at the cap: a few megabytes at most, never the file's "whole" content.
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
}

TEST(ArtworkLoaderTest, CoverRewrittenInPlaceIsReadAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cover.png");
    const QString url = QUrl::fromLocalFile(path).toString();
    ArtworkLoader loader;
    ASSERT_TRUE(writeFile(path, "first cover"));
    EXPECT_EQ(loader.bytesFor(url), QByteArray("first cover"));
    EXPECT_EQ(loader.bytesFor(url), QByteArray("first cover"));
    // The length goes from 11 to 16 bytes, so the size gives the change away even if both writes
    // fall on the same timestamp.
    ASSERT_TRUE(writeFile(path, "the second cover"));
    EXPECT_EQ(loader.bytesFor(url), QByteArray("the second cover"));
    // Same size, a later time.
    ASSERT_TRUE(writeFile(path, "the third  cover"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two quick writes can get the same time on a coarse file system. Five seconds ahead makes the
    // time differ for certain, and the double space in the text keeps the size at 16 bytes.
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFile::FileModificationTime));
    file.close();
    EXPECT_EQ(loader.bytesFor(url), QByteArray("the third  cover"));
}

TEST(ArtworkLoaderTest, DataUrisAreBoundedByWhatTheyHold)
{
    const qint64 cap = ArtworkLoader::maxBytes;
    // The cap counts decoded bytes, not the length of the address. Base64 for exactly cap bytes is
    // about a third longer than the cap and is still taken, while one decoded byte more is
    // refused. Likewise hello%20there has 13 characters but counts as 11 bytes.
    const struct
    {
        QString uri;
        std::optional<qsizetype> size;
    } cases[] = {
        {"data:image/png;base64,aGVsbG8=", 5},
        {"data:image/png,hello%20there", 11},
        {"data:image/png;base64," + QByteArray(cap, 'a').toBase64(), cap},
        {"data:image/png;base64," + QByteArray(cap + 1, 'a').toBase64(), std::nullopt},
        {"data:image/png," + QString(cap + 1, 'a'), std::nullopt},
        {"data:image/png," + QString(cap * 3, 'a'), std::nullopt},
        {"data:image/png;base64,not base64!", std::nullopt},
        {"data:no comma", std::nullopt},
    };
    for (const auto &c : cases) {
        ArtworkLoader loader;
        const auto bytes = loader.bytesFor(c.uri);
        EXPECT_EQ(bytes ? std::optional(bytes->size()) : std::nullopt, c.size)
            << c.uri.left(40).toStdString();
    }
}

TEST(AdapterRecordTest, EveryRecordFitsTheLineLimitAndKeepsItsTrack)
{
    // The writer's limit has to stay below the longest line the reader takes by default, or a
    // record allowed here could be lost there.
    static_assert(AdapterRecord::maxRecordBytes < LineBuffer::defaultMaxLineBytes);
    const QByteArray bigCover(ArtworkLoader::maxBytes, 'c');
    const QString controlTitle(1 << 20, QChar(1)); // each one written as six bytes
    // Base64 makes a cover a third larger, so one of maxRecordBytes can never fit and is left out
    // while the track stays. In the other rows the cover must survive beside very long texts.
    const struct
    {
        QString title;
        QByteArray cover;
        bool coverKept;
    } cases[] = {
        {"Song", "small cover", true},
        {"Song", bigCover, true},
        {QString(1 << 20, 'x'), bigCover, true},
        {controlTitle, bigCover, true},
        {"Song", QByteArray(AdapterRecord::maxRecordBytes, 'c'), false},
    };
    for (const auto &c : cases) {
        Mpris::PlayerState state = playing(c.title);
        // The long text goes in four times: as title, as both artists and as the third argument of
        // forPlayer. For controlTitle that is 4 x 1048576 x 6 bytes, about 25 MB before any
        // shortening.
        state.metadata.artists = {c.title, c.title};
        const QByteArray record = AdapterRecord::forPlayer(state, 0, c.title, c.cover);
        EXPECT_LE(record.size(), AdapterRecord::maxRecordBytes);
        const StreamParseResult parsed = parseStreamLine(record);
        ASSERT_TRUE(std::holds_alternative<StreamUpdate>(parsed));
        const auto &update = std::get<StreamUpdate>(parsed);
        // A title may be shortened only from its end, so what arrives must be a prefix of the
        // original.
        EXPECT_TRUE(c.title.startsWith(update.title));
        EXPECT_EQ(update.artworkData.has_value(), c.coverKept) << c.cover.size();
        if (c.coverKept)
            EXPECT_EQ(update.artworkData, c.cover);
    }
}

TEST(AdapterRecordTest, RateIsWrittenOnlyAwayFromNormalSpeed)
{
    // A missing rate and a rate of 1 both leave the key out. Zero has to be written, because
    // leaving it out would look like normal speed.
    const struct
    {
        std::optional<double> rate;
        QJsonValue written;
    } cases[] = {
        {std::nullopt, QJsonValue::Undefined},
        {1.0, QJsonValue::Undefined},
        {2.0, 2.0},
        {0.5, 0.5},
        {0.0, 0.0},
    };
    for (const auto &c : cases) {
        Mpris::PlayerState state = playing("Song");
        state.rate = c.rate;
        EXPECT_EQ(payloadOf(AdapterRecord::forPlayer(state, 0, {}, {})).value("playbackRate"),
                  c.written);
    }
}

TEST(MprisPositionTest, PositionMovesAtTheRateAndStaysWithinTheTrack)
{
    // While playing, the result is position + rate x seconds, in microseconds: 10 s at double
    // speed for 2 s gives 14 s. A missing rate counts as 1, and a paused player stays put. 99 s
    // plus 5 s stops at the length of 100 s. Huge sums stop at 9.2e18, just under the qint64
    // maximum of about 9.22e18, and negative elapsed time does not take the position below 0.
    const struct
    {
        const char *status;
        std::optional<qint64> position;
        std::optional<qint64> length;
        std::optional<double> rate;
        double seconds;
        std::optional<qint64> expected;
    } cases[] = {
        {"Playing", 10'000'000, 100'000'000, std::nullopt, 2, 12'000'000},
        {"Playing", 10'000'000, 100'000'000, 2.0, 2, 14'000'000},
        {"Playing", 10'000'000, 100'000'000, 0.0, 2, 10'000'000},
        {"Paused", 10'000'000, 100'000'000, 2.0, 2, 10'000'000},
        {"Playing", 99'000'000, 100'000'000, 1.0, 5, 100'000'000},
        {"Playing", std::nullopt, 100'000'000, 1.0, 5, std::nullopt},
        {"Playing", int64Max - 1, std::nullopt, Mpris::maxRate, 1e300, 9'200'000'000'000'000'000},
        {"Playing", int64Max, int64Max, 1.0, 1e9, 9'200'000'000'000'000'000},
        {"Playing", 0, int64Max, 1.0, -5, 0},
    };
    for (const auto &c : cases) {
        Mpris::PlayerState state = playing("Song");
        state.playbackStatus = c.status;
        state.positionMicroseconds = c.position;
        state.metadata.lengthMicroseconds = c.length;
        state.rate = c.rate;
        EXPECT_EQ(Mpris::extrapolatedPosition(state, c.seconds), c.expected)
            << c.status << " " << c.seconds;
    }
}
