// SPDX-License-Identifier: GPL-3.0-or-later
// Event texts with anything in them, as the calendar searches them for meeting links.
#include "FuzzSupport.h"

#include "calendar/CalendarService.h"
#include "calendar/LinkDetector.h"

#include <QUrl>

#include <algorithm>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype after = 0;
    for (const LinkDetector::Link &link : LinkDetector::find(text)) {
        // In order, apart, inside the text and within what is searched.
        FUZZ_CHECK(link.start >= after && link.length > 0);
        FUZZ_CHECK(link.start + link.length <= std::min(text.size(), LinkDetector::scanLimit));
        after = link.start + link.length;
        const QString written = text.mid(link.start, link.length);
        FUZZ_CHECK(link.url == written || link.url == QStringLiteral("https://") + written);
        FUZZ_CHECK(link.url.startsWith(QStringLiteral("http"), Qt::CaseInsensitive));
        FUZZ_CHECK(!link.host.isEmpty() && written.contains(link.host));
        for (QChar c : link.url)
            FUZZ_CHECK(!c.isSpace());
    }

    // A join link is always a web link to a meeting service, whichever field holds the text.
    StoreEvent event;
    event.start = QDateTime::fromSecsSinceEpoch(0);
    event.notes = text;
    const std::optional<QUrl> join = CalendarService::meetingURL(event);
    if (join) {
        FUZZ_CHECK(join->scheme() == QStringLiteral("https") ||
                   join->scheme() == QStringLiteral("http"));
        FUZZ_CHECK(CalendarService::isMeetingHost(join->host()));
    }
    return 0;
}
