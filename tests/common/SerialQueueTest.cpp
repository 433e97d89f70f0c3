// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(SerialQueueTest, RunsJobsOneAfterAnotherInOrderOffTheCallersThread)
{
    // Needs no lock as long as jobs do not overlap, and it is read only after the queue is
    // destroyed.
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<bool> onCaller = false;
    const auto caller = std::this_thread::get_id();
    {
        SerialQueue queue("test");
        for (int i = 0; i < 50; ++i) {
            // The index is copied because a job may run after the loop has moved on; the rest are
            // references, so they are declared outside the queue's block to outlive it.
            queue.async([&, i] {
                if (++running > 1)
                    overlapped = true;
                onCaller = onCaller || std::this_thread::get_id() == caller;
                order.push_back(i);
                --running;
            });
        }
    } // destruction finishes what was queued
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}
