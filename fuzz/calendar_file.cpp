// SPDX-License-Identifier: GPL-3.0-or-later
// One .ics file as the calendar reader reads it, up to the size it accepts: it never crashes,
// however deep or long the file (libical frees a tree recursively, so depth is the danger), gives
// up at its deadline, and every occurrence it gives makes a line the app takes.
#include "FuzzSupport.h"

#include "calendar/reader/CalendarFiles.h"
#include "platform/linux/CalendarReaderOutput.h"

#include <chrono>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FileLimits limits;
    const QByteArray text = fuzz::expand(data, size, limits.maxFileBytes);
    // 1 March 2026 and the two days after; floating times are in the machine's zone.
    const Window window{1772323200, 1772323200 + 2 * 86400};
    int occurrences = 0;
    const CalendarText result = readCalendarText(
        text, window,
        [&](const Occurrence &occurrence) {
            ++occurrences;
            FUZZ_CHECK(occurrence.start < window.to);
            const ReaderLine line = parseReaderLine(occurrenceLine(occurrence).chopped(1));
            // Only a start past what the app holds (years 1 to 9999) may be refused.
            if (occurrence.start > -62135596800 && occurrence.start < 253402300799)
                FUZZ_CHECK(std::holds_alternative<StoreEvent>(line));
        },
        limits, std::chrono::steady_clock::now() + std::chrono::seconds(2));
    if (result == CalendarText::TooDeep || result == CalendarText::NotCalendar)
        FUZZ_CHECK(occurrences == 0);
    return 0;
}
