// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/CalendarReaderOutput.h"

#include <gtest/gtest.h>

namespace {

StoreEvent event(qint64 ms, bool allDay = false)
{
    StoreEvent e;
    e.start = QDateTime::fromMSecsSinceEpoch(ms);
    e.isAllDay = allDay;
    return e;
}

StoreEvent full()
{
    StoreEvent e = event(1767225600500);
    e.identifier = "uid-1";
    e.title = "Review";
    e.url = "https://zoom.us/j/1";
    e.location = "Room 4";
    e.notes = "Agenda\nline two";
    return e;
}

} // namespace

TEST(CalendarReaderOutputTest, ParsesEachKindOfLine)
{
    const struct
    {
        const char *line;
        ReaderLine result;
    } cases[] = {
        {R"({"start":1767225600.5,"allDay":false,"uid":"uid-1","title":"Review",
             "url":"https://zoom.us/j/1","location":"Room 4","notes":"Agenda\nline two","x":[1]})",
         full()},
        {R"({"start":0})", event(0)},
        {R"({"start":-86400,"allDay":true})", event(-86400000, true)},
        // Empty and null texts are absent.
        {R"({"start":0,"title":"","uid":null})", event(0)},
        // A field of the wrong type drops the whole line.
        {R"({"start":0,"title":5})", ReaderInvalid{}},
        {R"({"start":0,"notes":{"a":1}})", ReaderInvalid{}},
        {R"({"start":0,"allDay":"true"})", ReaderInvalid{}},
        {R"({"start":0,"allDay":1})", ReaderInvalid{}},
        {R"({"start":"0"})", ReaderInvalid{}},
        {R"({"start":null})", ReaderInvalid{}},
        {R"({"title":"No start"})", ReaderInvalid{}},
        // Starts outside years 1 to 9999, and numbers JSON cannot hold as finite.
        {R"({"start":1e300})", ReaderInvalid{}},
        {R"({"start":-1e300})", ReaderInvalid{}},
        {R"({"start":1e999})", ReaderInvalid{}},
        {R"({"start":253402300800})", ReaderInvalid{}},
        {R"({"start":NaN})", ReaderInvalid{}},
        {R"({"sources":2})", ReaderEnd{2}},
        {R"({"sources":0})", ReaderEnd{0}},
        {R"({"sources":-1})", ReaderInvalid{}},
        {R"({"sources":1.5})", ReaderInvalid{}},
        {R"({"sources":"1"})", ReaderInvalid{}},
        {R"({"sources":1e12})", ReaderInvalid{}},
        {R"({"sources":1,"start":0})", ReaderInvalid{}},
        {R"([{"start":0}])", ReaderInvalid{}},
        {R"("start")", ReaderInvalid{}},
        {"", ReaderInvalid{}},
        {"{\"start\":0", ReaderInvalid{}},
        {"\xff\xfe", ReaderInvalid{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseReaderLine(c.line), c.result) << c.line;
}

TEST(CalendarReaderOutputTest, GrantedByWhatArrivedOrByTheClosingLine)
{
    const struct
    {
        const char *output;
        bool granted;
        int events;
    } cases[] = {
        {"{\"start\":0}\n{\"start\":1}\n{\"sources\":1}\n", true, 2},
        {"{\"sources\":0}\n", false, 0},
        // What was read counts even when the closing line says nothing could be.
        {"{\"start\":0}\n{\"sources\":0}\n", true, 1},
        {"{\"sources\":1}\n", true, 0},
        // Stopped before the closing line: what arrived counts.
        {"{\"start\":0}\n", true, 1},
        {"", false, 0},
        // A line cut off by the end of output is not read.
        {"{\"start\":0}", false, 0},
        {"junk\n{\"start\":0}\n{\"sources\":\"x\"}\n", true, 1},
    };
    for (const auto &c : cases) {
        ReaderOutput output;
        output.append(c.output);
        EXPECT_EQ(output.answer().granted, c.granted) << c.output;
        EXPECT_EQ(output.answer().events.size(), c.events) << c.output;
    }
}

TEST(CalendarReaderOutputTest, StopsTakingOutputPastItsBounds)
{
    ReaderOutput byLines(1024, 3);
    for (int i = 0; i < 5; ++i)
        byLines.append("{\"start\":0}\n");
    EXPECT_TRUE(byLines.full());
    EXPECT_EQ(byLines.answer().events.size(), 3);

    ReaderOutput byBytes(30, 100);
    byBytes.append("{\"start\":0}\n");
    byBytes.append("{\"start\":1}\n");
    EXPECT_FALSE(byBytes.full());
    byBytes.append("{\"start\":2}\n");
    EXPECT_TRUE(byBytes.full());
    EXPECT_EQ(byBytes.answer().events.size(), 2);

    // A line longer than any event may be is dropped, and the next one is read.
    ReaderOutput longLine;
    longLine.append("{\"title\":\"");
    longLine.append(QByteArray(ReaderOutput::maxLineBytes + 1, 'a'));
    longLine.append("\",\"start\":0}\n{\"start\":5}\n");
    ASSERT_EQ(longLine.answer().events.size(), 1);
    EXPECT_EQ(longLine.answer().events[0].start.toMSecsSinceEpoch(), 5000);
}
