// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/CalendarReader.h"

#include "common/HelperProgram.h"
#include "platform/linux/CalendarReaderOutput.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <list>
#include <thread>

namespace {

// How often a run looks whether its store is going away.
constexpr qint64 checkIntervalMs = 100;

// Runs the reader to its end, its time limit, or its output bound, whichever comes first;
// the answer is what it wrote by then. Blocks: runs on a thread of its own.
StoreAnswer runReader(const QString &program, const QStringList &arguments,
                      std::chrono::milliseconds timeLimit, const std::atomic<bool> &cancelled)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(timeLimit);
    process.start(program, arguments);
    if (!process.waitForStarted(int(std::max<qint64>(deadline.remainingTime(), 0))))
        return {};
    ReaderOutput output;
    while (!cancelled && !deadline.hasExpired() && !output.full()) {
        const bool ready =
            process.waitForReadyRead(int(std::min(deadline.remainingTime(), checkIntervalMs)));
        output.append(process.readAllStandardOutput());
        if (!ready && process.state() == QProcess::NotRunning)
            break;
    }
    output.append(process.readAllStandardOutput());
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    return output.answer();
}

// Each query runs the reader on a thread of its own, so that neither starting it nor reading
// and parsing its output ever holds the main thread; the answer is handed to the main thread.
class ReaderCalendarStore : public CalendarStore
{
public:
    ReaderCalendarStore(QString program, std::chrono::milliseconds timeLimit)
        : m_program(std::move(program)), m_timeLimit(timeLimit)
    {
    }

    ~ReaderCalendarStore() override
    {
        for (Run &run : m_runs)
            *run.cancelled = true;
        for (Run &run : m_runs)
            run.thread.join();
    }

    void query(const QDateTime &from, const QDateTime &to,
               std::function<void(StoreAnswer)> done) override
    {
        std::erase_if(m_runs, [](Run &run) {
            if (!*run.finished)
                return false;
            run.thread.join();
            return true;
        });
        if (m_program.isEmpty() || !from.isValid() || !to.isValid()) {
            QMetaObject::invokeMethod(
                &m_context, [done = std::move(done)] { done(StoreAnswer{}); },
                Qt::QueuedConnection);
            return;
        }
        const QStringList arguments{QStringLiteral("--from=%1").arg(from.toMSecsSinceEpoch()),
                                    QStringLiteral("--to=%1").arg(to.toMSecsSinceEpoch())};
        Run &run = m_runs.emplace_back();
        run.thread = std::thread([this, arguments, done = std::move(done),
                                  cancelled = run.cancelled, finished = run.finished] {
            const StoreAnswer answer = runReader(m_program, arguments, m_timeLimit, *cancelled);
            // The context outlives this thread (the store joins it first); an answer still
            // queued when the store goes is dropped with the context.
            if (!*cancelled)
                QMetaObject::invokeMethod(
                    &m_context, [done, answer] { done(answer); }, Qt::QueuedConnection);
            *finished = true;
        });
    }

private:
    struct Run
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    };

    const QString m_program;
    const std::chrono::milliseconds m_timeLimit;
    // Lives on the main thread; answers are delivered through its event queue.
    QObject m_context;
    std::list<Run> m_runs;
};

} // namespace

QString locateCalendarReader()
{
    return locateHelper(QStringLiteral("fenlo-calendar-reader"));
}

std::unique_ptr<CalendarStore> createCalendarReaderStore(const QString &program,
                                                         std::chrono::milliseconds timeLimit)
{
    return std::make_unique<ReaderCalendarStore>(program, timeLimit);
}

std::unique_ptr<CalendarStore> createSystemCalendarStore()
{
    return createCalendarReaderStore(locateCalendarReader());
}
