// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One event of a queried window as a calendar store gives it. A null string is an absent field;
// the start is always valid.
struct StoreEvent
{
    QString identifier;
    QString title;
    QDateTime start;
    bool isAllDay = false;
    QString url;
    QString location;
    QString notes;

    bool operator==(const StoreEvent &) const = default;
};

// What one query found, events in the store's own order. `granted` is false when not one of the
// user's calendars could be read.
struct StoreAnswer
{
    bool granted = false;
    QList<StoreEvent> events;
};

// The user's calendars. A query never blocks its caller: the answer comes later, once, on the
// thread that asked (the main thread); a store destroyed first calls nothing.
class CalendarStore
{
public:
    virtual ~CalendarStore() = default;
    // Every event that overlaps [from, to), recurring ones as their occurrences in the window.
    virtual void query(const QDateTime &from, const QDateTime &to,
                       std::function<void(StoreAnswer)> done) = 0;
};

std::unique_ptr<CalendarStore> createSystemCalendarStore();
