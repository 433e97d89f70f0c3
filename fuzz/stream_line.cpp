// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's output as it reaches the app: cut into lines by the line buffer in chunks of
// varying size, each line parsed as a record.
#include "FuzzSupport.h"

#include "media/StreamRecord.h"

#include <cmath>
#include <cstdint>
#include <variant>

namespace {

void checkRecord(const QByteArray &line)
{
    const StreamParseResult result = parseStreamLine(line);
    if (const auto *update = std::get_if<StreamUpdate>(&result)) {
        FUZZ_CHECK(!update->title.isEmpty());
        // Numbers from the adapter are kept to their meaning.
        for (const auto &seconds : {update->duration, update->elapsed}) {
            if (seconds)
                FUZZ_CHECK(std::isfinite(*seconds) && *seconds >= 0);
        }
        FUZZ_CHECK(update->playbackRate >= 0 && update->playbackRate <= maxPlaybackRate);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the line limit and how the stream is cut; the rest is the stream.
    const qsizetype maxLine = 1 + qsizetype(data[0]) * 4;
    quint32 state = 0x9e3779b9u ^ data[1];
    const QByteArray stream(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2);

    checkRecord(stream);

    LineBuffer buffer(maxLine);
    QByteArrayList lines;
    for (qsizetype start = 0; start < stream.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const qsizetype length = std::min<qsizetype>(1 + state % 97, stream.size() - start);
        const QByteArrayList completed = buffer.append(stream.mid(start, length));
        FUZZ_CHECK(buffer.pendingBytes() <= maxLine);
        lines += completed;
        start += length;
    }

    // What comes out is the stream's complete lines, in order, less those that overran the limit;
    // none is lost while every line fits.
    const QByteArrayList expected = stream.split('\n').mid(0, stream.count('\n'));
    bool allFit = true;
    for (const QByteArray &line : stream.split('\n'))
        allFit = allFit && line.size() <= maxLine;
    qsizetype next = 0;
    for (const QByteArray &line : lines) {
        FUZZ_CHECK(!line.contains('\n'));
        while (next < expected.size() && expected[next] != line)
            ++next;
        FUZZ_CHECK(next < expected.size());
        ++next;
        checkRecord(line);
    }
    if (allFit)
        FUZZ_CHECK(lines == expected);
    return 0;
}
