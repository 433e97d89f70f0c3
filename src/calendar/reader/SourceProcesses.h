// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <vector>

using ReaderClock = std::chrono::steady_clock;

// Takes one event line: a JSON object on one line, with its newline.
using LineOut = std::function<void(const QByteArray &line)>;

// One kind of calendar source, read item by item in a process of its own: the calendar files,
// or the desktop's calendars.
struct SourceSequence
{
    // Runs in the process, once before its first item: how many items there are.
    std::function<int(ReaderClock::time_point deadline)> open;
    // Runs in the process: reads item `index` by `deadline`, handing each event line to `out`.
    // True when the item counts as a calendar read.
    std::function<bool(int index, ReaderClock::time_point deadline, const LineOut &out)> read;
    // The most time one item may take.
    ReaderClock::duration maxShare = ReaderClock::duration::max();
};

// Each item's share of the time left: an equal part of it among the items still to read, so
// that one slow item can never take the others' time, but at least `minItemShare` while that
// much is left (a large calendar before many small ones still gets read), and at most
// `maxShare`.
constexpr ReaderClock::duration minItemShare = std::chrono::seconds(1);
ReaderClock::duration itemShare(ReaderClock::duration left, int itemsLeft,
                                ReaderClock::duration maxShare = ReaderClock::duration::max());

// Reads the sequences side by side, each in a child process of its own, and passes their event
// lines to `relay` whole and in the sequences' order: a later sequence's lines wait until the
// earlier ones are done. An item that crashes its process, or runs past its share by more
// than a grace period, costs only itself: the process is killed and a new one goes on from
// the next item. At `deadline` every process still reading is stopped; what it wrote by then
// counts. Returns how many items counted as calendars read.
//
// Forks without exec: call it while this process has no other threads.
int readInProcesses(const std::vector<SourceSequence> &sequences, ReaderClock::time_point deadline,
                    const LineOut &relay);
