// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar store's handling of its reader program, with small stand-in programs that
// misbehave in the ways a real one could.
#include "platform/linux/CalendarReader.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Each test writes a shell script into a temporary folder, hands its path to a new store and
// queries it. The store lives in the test body and so goes before the folder that holds its
// script.
class CalendarStoreTest : public ::testing::Test
{
protected:
    QString script(const QByteArray &body)
    {
        // The counter gives each script in one test its own file, so a list of several readers
        // does not overwrite itself.
        const QString path = dir.filePath(QString("reader-%1").arg(++count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        // The script must be closed before it is started: the text has to reach the disk, and
        // Linux will not execute a file still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Runs one query and waits for its answer.
    std::optional<StoreAnswer> ask(CalendarStore &store, int timeoutMs = 10000)
    {
        std::optional<StoreAnswer> answer;
        int calls = 0;
        store.query(QDateTime::fromSecsSinceEpoch(0), QDateTime::fromSecsSinceEpoch(86400),
                    [&](StoreAnswer a) {
                        ++calls;
                        answer = std::move(a);
                    });
        EXPECT_FALSE(answer) << "answered before the caller went back to the event loop";
        // A timeout is not reported here; it leaves the answer absent, which the callers assert
        // on.
        waitUntil([&] { return answer.has_value(); }, timeoutMs);
        // Once only.
        QCoreApplication::processEvents();
        EXPECT_LE(calls, 1);
        return answer;
    }

    QTemporaryDir dir;
    int count = 0;
};

} // namespace

TEST_F(CalendarStoreTest, AnswersWhatTheReaderWrote)
{
    // The script leaves its two arguments in a file beside itself, the only way the test can see
    // how it was called.
    const QString reader = script(
        R"(echo "$1 $2" > "$(dirname "$0")/arguments"
echo '{"start":10,"title":"A","uid":"a"}'
echo 'not json'
echo '{"start":5,"title":"B","allDay":true}'
echo '{"sources":2}')");
    const auto store = createCalendarReaderStore(reader);
    const auto answer = ask(*store);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->granted);
    // The line that is not JSON costs only itself, and the closing line is no event. Events keep
    // the order of output: the one at 10 seconds stays before the one at 5.
    ASSERT_EQ(answer->events.size(), 2);
    EXPECT_EQ(answer->events[0].title, "A");
    EXPECT_EQ(answer->events[0].identifier, "a");
    EXPECT_EQ(answer->events[1].start, QDateTime::fromSecsSinceEpoch(5));
    EXPECT_TRUE(answer->events[1].isAllDay);
    QFile arguments(dir.filePath("arguments"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The query's bounds of 0 and 86400 seconds reach the reader in milliseconds.
    EXPECT_EQ(arguments.readAll().trimmed(), "--from=0 --to=86400000");
}

TEST_F(CalendarStoreTest, FailingOrMissingReadersAnswerNotGranted)
{
    // An empty path and a missing file never start a process, yet they must answer just as a
    // reader that exits or crashes does.
    for (const QString &program : {script("echo '{\"sources\":0}'"), script("exit 3"),
                                   script("kill -SEGV $$"), dir.filePath("missing"), QString()}) {
        const auto store = createCalendarReaderStore(program);
        const auto answer = ask(*store);
        ASSERT_TRUE(answer) << program.toStdString();
        EXPECT_FALSE(answer->granted) << program.toStdString();
        EXPECT_TRUE(answer->events.isEmpty());
    }
}

TEST_F(CalendarStoreTest, AReaderThatHangsIsKilledAndWhatArrivedCounts)
{
    // With exec the sleep takes over the shell's process, so the recorded pid is the one that has
    // to be gone afterwards.
    const QString reader = script(R"(echo "$$" > "$(dirname "$0")/pid"
echo '{"start":1,"title":"Early"}'
exec sleep 60)");
    // Half a second is far below both the 60 second sleep and the 10 seconds that ask() waits, so
    // only the store's own limit can produce the answer in time.
    const auto store = createCalendarReaderStore(reader, 500ms);
    const auto answer = ask(*store);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->granted);
    ASSERT_EQ(answer->events.size(), 1);
    EXPECT_EQ(answer->events[0].title, "Early");
    QFile pidFile(dir.filePath("pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QString pid = QString::fromLatin1(pidFile.readAll().trimmed());
    // A killed process keeps its /proc entry until its parent has waited for it, so this checks
    // the reaping as well as the kill.
    EXPECT_FALSE(QFile::exists("/proc/" + pid + "/cmdline"));
}

TEST_F(CalendarStoreTest, AFloodingReaderIsCutOffWithItsFirstLines)
{
    // This reader never ends by itself and never writes a closing line, so the grant rests on the
    // events alone.
    const auto store =
        createCalendarReaderStore(script(R"(exec yes '{"start":1,"title":"again"}')"));
    const auto answer = ask(*store);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->granted);
    EXPECT_GT(answer->events.size(), 0);
    EXPECT_LE(answer->events.size(), 20000);
}

TEST_F(CalendarStoreTest, AStoreDestroyedFirstAnswersNothing)
{
    const QString reader = script("sleep 0.3; echo '{\"sources\":1}'");
    bool called = false;
    {
        // The inner block destroys the store right after the query, while the reader is still
        // asleep.
        const auto store = createCalendarReaderStore(reader);
        store->query(QDateTime::fromSecsSinceEpoch(0), QDateTime::fromSecsSinceEpoch(1),
                     [&](StoreAnswer) { called = true; });
    }
    // The wait is twice the reader's 0.3 second delay, which leaves a late answer time to show up.
    waitUntil([] { return false; }, 600);
    EXPECT_FALSE(called);
}

TEST_F(CalendarStoreTest, QueriesRunSideBySide)
{
    const auto store = createCalendarReaderStore(script(R"(echo '{"start":1}'
echo '{"sources":1}')"));
    // This adds up events, one per query, so it reaches 3 only when all three queries have
    // answered. They are started without a return to the event loop in between.
    int answers = 0;
    for (int i = 0; i < 3; ++i)
        store->query(QDateTime::fromSecsSinceEpoch(0), QDateTime::fromSecsSinceEpoch(1),
                     [&](StoreAnswer answer) { answers += answer.events.size(); });
    EXPECT_TRUE(waitUntil([&] { return answers == 3; }));
}
