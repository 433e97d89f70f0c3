// SPDX-License-Identifier: GPL-3.0-or-later

#include "calendar/CalendarService.h"

#include "calendar/LinkDetector.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace {

// Lower case, as hosts are compared.
constexpr QStringView meetingHosts[] = {
    u"meet.google.com", u"zoom.us", u"teams.microsoft.com", u"teams.live.com", u"webex.com",
};

} // namespace

// Both are kept by reference, so the store and the clock must outlive the service. Nothing is
// loaded until load() is called.
CalendarService::CalendarService(CalendarStore &store, Clock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock)
{
}

void CalendarService::setWallClock(std::function<QDateTime()> now)
{
    // Used from the next load on. It must hold a callable, since load() calls it unchecked.
    m_wallClock = std::move(now);
}

void CalendarService::load()
{
    const double now = m_clock.now();
    // The limit is inclusive: after a load at 100, a call at 160 is dropped and one at 160.5 goes
    // through.
    if (m_lastLoad && now - *m_lastLoad <= throttleSeconds)
        return;
    // Counted before the answer, so a refusal also waits its minute.
    m_lastLoad = now;
    const QDateTime from = m_wallClock();
    // The answer may come after the service is gone; the guarded pointer is null by then, where a
    // plain `this` would dangle.
    QPointer<CalendarService> self(this);
    m_store.query(from, windowEnd(from), [self](StoreAnswer answer) {
        if (self)
            self->finish(answer);
    });
}

// Each signal is sent only when its value changed. The denied state comes first, so its listeners
// still see the previous events. A refusal leaves the new list empty, which clears the events
// shown before.
void CalendarService::finish(const StoreAnswer &answer)
{
    if (m_denied != !answer.granted) {
        m_denied = !answer.granted;
        emit deniedChanged();
    }

    QList<EventItem> events;
    if (answer.granted) {
        // Pointers into `answer`, so sorting moves no events; they are used only within this call.
        QList<const StoreEvent *> sorted;
        sorted.reserve(answer.events.size());
        for (const StoreEvent &event : answer.events) {
            // Without a start an event has no place in the list.
            if (event.start.isValid())
                sorted.append(&event);
        }
        // Equal starts keep the store's order.
        std::stable_sort(
            sorted.begin(), sorted.end(),
            [](const StoreEvent *a, const StoreEvent *b) { return a->start < b->start; });
        // Cut after sorting, so the earliest events are the ones kept. The minimum is needed
        // because first() must not be asked for more than the list holds.
        for (const StoreEvent *event : sorted.first(std::min(sorted.size(), maxEvents))) {
            events.append(EventItem{
                eventId(event->identifier, event->start),
                event->title.isEmpty() ? QCoreApplication::translate("CalendarService", "Untitled")
                                       : event->title,
                event->start,
                event->isAllDay,
                meetingURL(*event),
            });
        }
    }
    if (events != m_events) {
        m_events = std::move(events);
        emit eventsChanged();
    }
}

QDateTime CalendarService::windowEnd(const QDateTime &now)
{
    // For 10 January 15:00 local time, the window ends at 12 January 00:00.
    const QDateTime local = now.toLocalTime();
    // The first moment of the day, also where the clocks skip midnight.
    const QDateTime end = local.date().addDays(2).startOfDay();
    return end.isValid() && end > local ? end : local.addSecs(fallbackWindowSeconds);
}

QString CalendarService::eventId(const QString &identifier, const QDateTime &start)
{
    // Without an identifier, the same event gets a different id on each load.
    const QString prefix =
        identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : identifier;
    const qint64 ms = start.toMSecsSinceEpoch();
    // Written from whole milliseconds, so no rounding of a double can show up in an id.
    const quint64 magnitude = ms < 0 ? 0 - quint64(ms) : quint64(ms);
    // Padded to three digits, or 5 ms would read as ".5" instead of ".005". A start of -1500 ms
    // gives the ending "--1.5": the hyphen, the sign, then 1 and "500" trimmed to "5".
    QString fraction = QString::number(magnitude % 1000).rightJustified(3, u'0');
    // One digit always stays, so whole seconds end in ".0".
    while (fraction.size() > 1 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return prefix + u'-' + (ms < 0 ? QStringLiteral("-") : QString()) +
           QString::number(magnitude / 1000) + u'.' + fraction;
}

bool CalendarService::isMeetingHost(QStringView host)
{
    const QString lower = host.toString().toLower();
    for (QStringView entry : meetingHosts) {
        if (lower == entry)
            return true;
        // The dot must stand right before the entry: "eu.zoom.us" passes, "notzoom.us" does not.
        // The size test keeps the index from going below zero.
        if (lower.size() > entry.size() && lower.endsWith(entry) &&
            lower[lower.size() - entry.size() - 1] == u'.')
            return true;
    }
    return false;
}

std::optional<QUrl> CalendarService::meetingURL(const StoreEvent &event)
{
    // The order sets the priority. A link that fails a check does not end the search; the next
    // link or text is tried.
    for (const QString *text : {&event.url, &event.location, &event.notes}) {
        if (text->isNull())
            continue;
        for (const LinkDetector::Link &link : LinkDetector::find(*text)) {
            if (!isMeetingHost(link.host))
                continue;
            // The parsed URL must agree with the text about where it leads.
            const QUrl url(link.url, QUrl::TolerantMode);
            if (url.isValid() && isMeetingHost(url.host()) &&
                (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
                return url;
        }
    }
    return std::nullopt;
}
