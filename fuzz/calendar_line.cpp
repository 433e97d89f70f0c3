// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar reader's output as it reaches the app: cut into lines in chunks of varying size,
// each line parsed; what is kept stays within the bounds and every event has a valid start.
// Streams run past the longest line the app takes and past the bytes it holds.
#include "FuzzSupport.h"

#include "platform/linux/CalendarReaderOutput.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the line bound and how the stream is cut; the rest is the
    // stream, with runs repeated (see fuzz::expand).
    const int maxLines = 1 + data[0] % 64;
    quint32 state = 0x9e3779b9u ^ data[1];
    const qsizetype maxBytes = 2 * ReaderOutput::maxLineBytes;
    const QByteArray stream = fuzz::expand(data + 2, size - 2, maxBytes + 4096);

    const ReaderLine whole = parseReaderLine(stream);
    if (const auto *event = std::get_if<StoreEvent>(&whole))
        FUZZ_CHECK(event->start.isValid());
    if (const auto *end = std::get_if<ReaderEnd>(&whole))
        FUZZ_CHECK(end->sources >= 0);

    ReaderOutput output(maxBytes, maxLines);
    for (qsizetype start = 0; start < stream.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Pipes hand over up to 64 KiB at a time.
        const qsizetype length = std::min<qsizetype>(state & 1 ? 1 + state % 97 : 1 + state % 65536,
                                                     stream.size() - start);
        output.append(stream.mid(start, length));
        start += length;
    }
    const StoreAnswer answer = output.answer();
    FUZZ_CHECK(answer.events.size() <= maxLines);
    FUZZ_CHECK(answer.events.size() <= stream.count('\n'));
    for (const StoreEvent &event : answer.events) {
        FUZZ_CHECK(event.start.isValid());
        const qint64 year = event.start.toUTC().date().year();
        FUZZ_CHECK(year >= 1 && year <= 9999);
        for (const QString *text :
             {&event.identifier, &event.title, &event.url, &event.location, &event.notes})
            FUZZ_CHECK(text->isNull() || !text->isEmpty());
    }
    return 0;
}
