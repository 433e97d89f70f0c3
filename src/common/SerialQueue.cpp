// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/SerialQueue.h"

// Runs jobs on one worker thread: async() appends under the mutex and wakes run(), which takes
// from the front. The thread member is declared last, so the state run() uses exists before it
// starts.
SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)), m_thread([this] { run(); })
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping ends the loop only once the queue is empty.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The mutex is free here, so a job may call async() itself.
        job();
    }
}
