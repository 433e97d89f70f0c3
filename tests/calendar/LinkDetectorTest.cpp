// SPDX-License-Identifier: GPL-3.0-or-later
// Links as people write them in invitations, found in one pass.
#include "calendar/LinkDetector.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList urls(const QString &text)
{
    QStringList list;
    for (const LinkDetector::Link &link : LinkDetector::find(text))
        list << link.url;
    return list;
}

} // namespace

TEST(LinkDetectorTest, FindsLinksWithAndWithoutSchemeWithoutTheirPunctuation)
{
    const struct
    {
        const char *text;
        QStringList urls;
    } cases[] = {
        {"", {}},
        {"Room 4, second floor", {}},
        {"Join: https://zoom.us/j/123.", {"https://zoom.us/j/123"}},
        {"http://example.com", {"http://example.com"}},
        {"HTTPS://Zoom.US/j/1?pwd=AbC", {"HTTPS://Zoom.US/j/1?pwd=AbC"}},
        {"Zoom:https://zoom.us/j/1", {"https://zoom.us/j/1"}},
        {"(https://meet.google.com/abc-defg-hij)", {"https://meet.google.com/abc-defg-hij"}},
        {"<https://teams.microsoft.com/l/meetup-join/19%3ameeting>",
         {"https://teams.microsoft.com/l/meetup-join/19%3ameeting"}},
        {"\"https://a.example/x\", 'https://b.example/y'!",
         {"https://a.example/x", "https://b.example/y"}},
        {"see https://en.wikipedia.org/wiki/Foo_(bar), and [https://c.example/[1]]",
         {"https://en.wikipedia.org/wiki/Foo_(bar)", "https://c.example/[1]"}},
        {"www.webex.com/meet/ann, then zoom.us/j/9; www.example.org.",
         {"https://www.webex.com/meet/ann", "https://zoom.us/j/9", "https://www.example.org"}},
        {"Reunión: meet.google.com/abc-defg-hij…", {"https://meet.google.com/abc-defg-hij"}},
        {"line one\nhttps://zoom.us/j/1\ttab", {"https://zoom.us/j/1"}},
        {"https://user:secret@zoom.us:443/j/1", {"https://user:secret@zoom.us:443/j/1"}},
        // Not links: a bare host without a path, mail, other schemes, numbers, half a link.
        {"zoom.us", {}},
        {"ann@zoom.us/x", {}},
        {"ftp://zoom.us/j/1 zoommtg://zoom.us/join", {}},
        {"version 1.2/3 and 3.14/2", {}},
        {"https:// https://. https:///x", {}},
        {"https://exa%6dple.com/ https://zoom.us:x/", {}},
        {"xhttps://zoom.us/j/1", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(urls(QString::fromUtf8(c.text)), c.urls) << c.text;
}

TEST(LinkDetectorTest, HostIsWhatFollowsTheUserAndPrecedesPortAndPath)
{
    const struct
    {
        const char *text;
        const char *host;
    } cases[] = {
        {"https://Zoom.US/j/1", "Zoom.US"},
        {"https://zoom.us@evil.example/j/1", "evil.example"},
        {"https://evil.example\\@zoom.us/", "evil.example"},
        {"https://evil.example#@zoom.us/", "evil.example"},
        {"https://zoom.us:8443", "zoom.us"},
        {"https://[::1]:8080/x", "::1"},
        {"zoom.us/j/1", "zoom.us"},
        {"https://évènement.example/x", "évènement.example"},
    };
    for (const auto &c : cases) {
        const QList<LinkDetector::Link> links = LinkDetector::find(QString::fromUtf8(c.text));
        ASSERT_EQ(links.size(), 1) << c.text;
        EXPECT_EQ(links[0].host, QString::fromUtf8(c.host)) << c.text;
    }
}

TEST(LinkDetectorTest, PlacesLinksInTheTextAndStopsAtTheScanLimit)
{
    const QString text = "Call (zoom.us/j/42) now";
    const QList<LinkDetector::Link> links = LinkDetector::find(text);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(text.mid(links[0].start, links[0].length), "zoom.us/j/42");

    const QString filler(LinkDetector::scanLimit - 20, QLatin1Char('a'));
    EXPECT_EQ(urls(filler + " https://zoom.us/j/1").size(), 1);
    EXPECT_TRUE(urls(filler + QString(30, QLatin1Char(' ')) + "https://zoom.us/j/1").isEmpty());
    // One run as long as the limit, and many short ones, are read through.
    EXPECT_TRUE(urls(QString(LinkDetector::scanLimit * 2, QLatin1Char(':'))).isEmpty());
    EXPECT_TRUE(urls(QString("https:// ").repeated(20000)).isEmpty());
}
