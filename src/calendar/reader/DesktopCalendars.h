#pragma once

#include "calendar/reader/Occurrence.h"

#include <chrono>

// The enabled calendars of Evolution Data Server, which holds the desktop's accounts. Each
// calendar gets the time left before `deadline`, at most a few seconds; one that does not answer in
// time is skipped. Returns how many calendars were read.
int readDesktopCalendars(const Window &window, const OccurrenceSink &sink,
                         std::chrono::steady_clock::time_point deadline, int maxOccurrences);
