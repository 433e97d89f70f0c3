// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// One event as the calendar tab lists it.
struct EventItem
{
    // The store's identifier and the start, so that each occurrence of a repeating event has
    // its own.
    QString id;
    QString title;
    QDateTime start;
    bool isAllDay = false;
    // The link that joins the event's online meeting.
    std::optional<QUrl> joinURL;

    bool operator==(const EventItem &) const = default;
};
