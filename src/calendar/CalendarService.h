// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "calendar/EventItem.h"
#include "platform/CalendarStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Clock;

// The user's next events, from now to the end of tomorrow, loaded when asked and at most once a
// minute, with the link that joins each one's online meeting.
class CalendarService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(bool denied READ denied NOTIFY deniedChanged)

public:
    // A load this soon after the last accepted one is ignored.
    static constexpr double throttleSeconds = 60;
    static constexpr qsizetype maxEvents = 6;
    // The window when the end of tomorrow can't be worked out.
    static constexpr qint64 fallbackWindowSeconds = 48 * 3600;

    CalendarService(CalendarStore &store, Clock &clock, QObject *parent = nullptr);

    // In display order.
    const QList<EventItem> &events() const { return m_events; }
    // The last answer said no calendar could be read.
    bool denied() const { return m_denied; }

    // Asks the store for the window's events, unless the last accepted load was a minute ago or
    // less; the answer arrives later.
    void load();

    // Where the wall-clock time comes from; tests fix it.
    void setWallClock(std::function<QDateTime()> now);

    // The local midnight that ends the day after `now`'s.
    static QDateTime windowEnd(const QDateTime &now);
    // The store's identifier (or a random one), a hyphen and the start in seconds since 1970
    // with a fractional part: "…-1700000000.0", "…-1700000000.25".
    static QString eventId(const QString &identifier, const QDateTime &start);
    // The link to the event's online meeting: the first link to a known meeting service in
    // its URL, else in its location, else in its notes.
    static std::optional<QUrl> meetingURL(const StoreEvent &event);
    // The host is one of the meeting services' or a subdomain of one, in any letter case.
    static bool isMeetingHost(QStringView host);

signals:
    void eventsChanged();
    void deniedChanged();

private:
    void finish(const StoreAnswer &answer);

    CalendarStore &m_store;
    Clock &m_clock;
    std::function<QDateTime()> m_wallClock = &QDateTime::currentDateTime;
    QList<EventItem> m_events;
    bool m_denied = false;
    // Empty until the first accepted load, which therefore always proceeds.
    std::optional<double> m_lastLoad;
};
