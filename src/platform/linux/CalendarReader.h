// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/CalendarStore.h"

#include <QString>

#include <chrono>
#include <memory>

// The desktop's calendars, read by Fenlo's calendar reader program so that the calendar
// libraries never enter this process. Each query runs the program once; after `timeLimit` it
// is killed and the answer is what it had written. Neither the run nor the reading of its
// output happens on the main thread.
std::unique_ptr<CalendarStore>
createCalendarReaderStore(const QString &program,
                          std::chrono::milliseconds timeLimit = std::chrono::seconds(20));

// The reader installed beside Fenlo; empty when there is none.
QString locateCalendarReader();
