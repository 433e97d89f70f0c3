// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "calendar/reader/Occurrence.h"

#include <QString>

#include <chrono>
#include <vector>

using ESource = struct _ESource;
using ESourceRegistry = struct _ESourceRegistry;
using ICalTimezone = struct _ICalTimezone;

// The enabled calendars of Evolution Data Server, which holds the desktop's accounts, each read
// on its own so that one that fails or is slow costs only itself.
class DesktopCalendars
{
public:
    // No calendar may hold the reader longer than this, so that one slow account leaves time
    // for the others.
    static constexpr std::chrono::seconds maxPerCalendar{4};

    // Whether the desktop's calendars are worth asking for: Evolution Data Server runs already,
    // the user has set up a calendar for it, or its built-in calendar holds events. Asking starts its services otherwise (seven
    // processes, over 100 MB) on desktops that never use them.
    static bool worthAsking();
    // Whether `sourcesFolder` (Evolution Data Server's "evolution/sources" in the user's
    // configuration folder) holds an enabled calendar, or an account with its calendars on.
    static bool hasEnabledCalendar(const QString &sourcesFolder);

    DesktopCalendars() = default;
    DesktopCalendars(const DesktopCalendars &) = delete;
    DesktopCalendars &operator=(const DesktopCalendars &) = delete;
    ~DesktopCalendars();

    // Connects to the desktop's registry of calendars by `deadline`; how many are enabled, in
    // the order of their identifiers. Zero when there is no registry.
    int open(std::chrono::steady_clock::time_point deadline);

    // The occurrences of calendar `index` that overlap `window`, at most `maxOccurrences` per
    // event. True when it was read whole by `deadline`; a calendar that does not answer in
    // time is given up.
    bool read(int index, const Window &window, const OccurrenceSink &sink,
              std::chrono::steady_clock::time_point deadline, int maxOccurrences);

private:
    ESourceRegistry *m_registry = nullptr;
    std::vector<ESource *> m_calendars;
    ICalTimezone *m_localZone = nullptr;
};
