// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QString>

// Where the user's own .ics files live: $XDG_DATA_HOME/fenlo/calendars,
// ~/.local/share/fenlo/calendars by default. The reader reads it; the hint names it.
inline QString calendarFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/fenlo/calendars"));
}

// The same, with the home folder written as "~", as users type it.
inline QString shownCalendarFolder()
{
    const QString folder = calendarFolder();
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home != QStringLiteral("/") && folder.startsWith(home + u'/'))
        return u'~' + folder.mid(home.size());
    return folder;
}
