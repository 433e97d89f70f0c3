// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's output read on its own thread: records reach the main thread one call per line,
// in order, and what follows the last line feed is never parsed.
#include "media/AdapterStream.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

TEST(AdapterStreamTest, LinesArriveInOrderOnTheMainThread)
{
    QObject context;
    QList<StreamParseResult> results;
    bool offMainThread = false;
    AdapterStream stream(&context, [&](const StreamParseResult &result) {
        offMainThread |= QThread::currentThread() != context.thread();
        results.append(result);
    });
    QSignalSpy ended(&stream, &AdapterStream::ended);
    // Three records in one write, an empty line, then a tail without a line feed.
    ASSERT_TRUE(stream.launch(
        "/bin/sh",
        {"-c",
         R"(printf '{"payload":{"title":"A"}}\n{"payload":{}}\n{"payload":{"title":"C"}}\n\n{"payload":{"title":"tail"}}')"}));
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
    waitUntil([] { return false; }, 100);

    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(std::get<StreamUpdate>(results[0]).title, "A");
    EXPECT_TRUE(std::holds_alternative<StreamEmpty>(results[1]));
    EXPECT_EQ(std::get<StreamUpdate>(results[2]).title, "C");
    EXPECT_TRUE(std::holds_alternative<StreamInvalid>(results[3]));
    EXPECT_FALSE(offMainThread);
}

TEST(AdapterStreamTest, MissingProgramFailsToLaunchAndTerminateIsQuiet)
{
    QObject context;
    AdapterStream missing(&context, [](const StreamParseResult &) {});
    EXPECT_FALSE(missing.launch("/nonexistent/fenlo-media-adapter", {"stream"}));

    AdapterStream running(&context, [](const StreamParseResult &) {});
    QSignalSpy ended(&running, &AdapterStream::ended);
    ASSERT_TRUE(running.launch("/bin/sleep", {"30"}));
    running.terminate();
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(ended.count(), 0) << "stopping on purpose is not an end to report";
}
