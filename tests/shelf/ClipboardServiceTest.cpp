// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/ClipboardService.h"

#include "support/Fakes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <functional>

namespace {

// Copies made on a fake pasteboard are polled into a ClipboardService, whose texts are then
// compared, newest first. The service goes by the pasteboard's change count, which it takes when
// made and after its own writes, so a poll reads only what others copied since. A short text is
// listed when poll() returns, unless a long one is still ahead of it; long ones are waited for.
// After the table of recording rules come ids and signals, the memory bound, and the order and
// timing of long texts.
QStringList texts(const ClipboardService &clipboard)
{
    QStringList list;
    for (const ClipItem &item : clipboard.items())
        list.append(item.text);
    return list;
}

// Another application copies `text`, and the next heartbeat looks.
void copyAndPoll(FakePasteboard &pasteboard, ClipboardService &clipboard, const QString &text)
{
    pasteboard.copy(text);
    clipboard.poll();
}

const QStringList plainText{"public.utf8-plain-text"};

} // namespace

// Each row gets a pasteboard and a service of its own. Where `textReads` is 0, the copy must be
// turned down without its text being asked for at all.
TEST(ClipboardServiceTest, RecordsWhatTheRulesAllow)
{
    using Run = std::function<void(FakePasteboard &, ClipboardService &)>;
    const struct Case
    {
        const char *what;
        Run run;
        QStringList expected;
        // The texts asked of the clipboard; -1 leaves them uncounted.
        int textReads = -1;
        // Runs before the service is made, so what it copies is already counted when the service
        // first looks.
        std::function<void(FakePasteboard &)> beforeLaunch = {};
    } cases[] = {
        {"spaces and a line break around the text",
         [](auto &p, auto &c) { copyAndPoll(p, c, "  Hello world \n"); },
         {"Hello world"}},
        {"Unicode white space and separators around, spaces inside kept",
         [](auto &p, auto &c) {
             copyAndPoll(p, c, QString::fromUtf8("\u00a0\u2028\t Hola  mundo\u2029\u3000\u202f\r"));
         },
         {"Hola  mundo"}},
        {"white space only",
         [](auto &p, auto &c) { copyAndPoll(p, c, QString::fromUtf8(" \n\t\u00a0\u2028\u2029 ")); },
         {}},
        {"A, B, A",
         [](auto &p, auto &c) {
             // The second A moves to the front instead of being listed twice.
             for (const char *text : {"A", "B", "A"})
                 copyAndPoll(p, c, text);
         },
         {"A", "B"}},
        {"21 distinct texts",
         [](auto &p, auto &c) {
             // The list holds 20 texts: the 21st pushes out "text 1", leaving 21 down to 2.
             for (int i = 1; i <= 21; ++i)
                 copyAndPoll(p, c, QString("text %1").arg(i));
         },
         [] {
             QStringList newest;
             for (int i = 21; i >= 2; --i)
                 newest.append(QString("text %1").arg(i));
             return newest;
         }()},
        {"concealed",
         [](auto &p, auto &c) {
             p.copy("hunter2", {"public.utf8-plain-text", "org.nspasteboard.ConcealedType"});
             c.poll();
         },
         {},
         0},
        {"transient",
         [](auto &p, auto &c) {
             p.copy("one-time code", {"org.nspasteboard.TransientType", "public.utf8-plain-text"});
             c.poll();
         },
         {},
         0},
        {"the password managers' hint holding secret",
         [](auto &p, auto &c) {
             // The type alone does not decide here: the hint's content must be "secret". The next
             // row has the same types with another value and is recorded.
             p.copy("hunter2", {"UTF8_STRING", "x-kde-passwordManagerHint"},
                    {{"x-kde-passwordManagerHint", "secret"}});
             c.poll();
         },
         {},
         0},
        {"the hint holding anything else",
         [](auto &p, auto &c) {
             p.copy("user name", {"UTF8_STRING", "x-kde-passwordManagerHint"},
                    {{"x-kde-passwordManagerHint", "public"}});
             c.poll();
         },
         {"user name"}},
        {"an image only, after a text",
         [](auto &p, auto &c) {
             copyAndPoll(p, c, "before");
             p.copy(std::nullopt, {"image/png"});
             c.poll();
         },
         {"before"}},
        {"copied back, then polled",
         [](auto &p, auto &c) {
             copyAndPoll(p, c, "A");
             copyAndPoll(p, c, "B");
             // The list is B, A at this point, and copying A back makes it A, B. B keeping its id
             // shows that it only moved down. The two reads expected are those of the two copies:
             // the service's own write is not read back.
             const QUuid before = c.items()[0].id;
             c.copy(c.items()[1]);
             EXPECT_EQ(p.written, QStringList{"A"});
             c.poll();
             c.poll();
             EXPECT_EQ(c.items()[1].id, before) << "B was added again";
         },
         {"A", "B"},
         2},
        {"cleared, then polled, then copied again",
         [](auto &p, auto &c) {
             copyAndPoll(p, c, "A");
             // Clearing empties the list but not the memory of the change count, so the same
             // content is not new to the next poll. Copying A again raises the count, and it is
             // recorded.
             c.clear();
             c.poll();
             EXPECT_TRUE(c.items().isEmpty()) << "the text still on the clipboard came back";
             copyAndPoll(p, c, "A");
         },
         {"A"}},
        {"the content at launch",
         [](auto &, auto &c) {
             c.poll();
             c.poll();
         },
         {},
         0,
         [](FakePasteboard &p) { p.copy("already there"); }},
        {"canonically equal texts",
         [](auto &p, auto &c) {
             // The two spellings of "Café" share one entry, which moves to the front and takes the
             // newer spelling.
             copyAndPoll(p, c, QString::fromUtf8("Cafe\u0301"));
             copyAndPoll(p, c, "other");
             copyAndPoll(p, c, QString::fromUtf8("Caf\u00e9"));
         },
         {QString::fromUtf8("Caf\u00e9"), "other"}},
        {"several copies between two polls keep only the last",
         [](auto &p, auto &c) {
             p.copy("first");
             p.copy("second");
             c.poll();
         },
         {"second"}},
        {"nothing copied since the last look",
         [](auto &p, auto &c) {
             // One read for three polls: the change count is compared first, and the text is asked
             // for only when it has moved.
             copyAndPoll(p, c, "once");
             c.poll();
             c.poll();
         },
         {"once"},
         1},
    };
    for (const Case &c : cases) {
        FakePasteboard pasteboard;
        if (c.beforeLaunch)
            c.beforeLaunch(pasteboard);
        ClipboardService clipboard(pasteboard);
        c.run(pasteboard, clipboard);
        EXPECT_EQ(texts(clipboard), c.expected) << c.what;
        if (c.textReads >= 0)
            EXPECT_EQ(pasteboard.textReads, c.textReads) << c.what;
    }
}

TEST(ClipboardServiceTest, EveryInsertionGetsAFreshIdAndTellsTheViews)
{
    FakePasteboard pasteboard;
    ClipboardService clipboard(pasteboard);
    QSignalSpy changes(&clipboard, &ClipboardService::itemsChanged);

    copyAndPoll(pasteboard, clipboard, "A");
    const QUuid first = clipboard.items()[0].id;
    copyAndPoll(pasteboard, clipboard, "B");
    copyAndPoll(pasteboard, clipboard, "A");
    EXPECT_EQ(changes.size(), 3);
    // A was listed already, but copying it again makes a new item with a new id.
    EXPECT_NE(clipboard.items()[0].id, first);
    EXPECT_NE(clipboard.items()[0].id, clipboard.items()[1].id);
    EXPECT_FALSE(clipboard.items()[0].id.isNull());

    // Polls that find nothing new and clearing an empty list say nothing.
    clipboard.poll();
    // The first clear empties the list and gives the fourth signal; the second finds it empty and
    // gives none.
    clipboard.clear();
    clipboard.clear();
    EXPECT_EQ(changes.size(), 4);
}

// Twenty copies of a megabyte would hold 40 MB for rows that show one line of each.
TEST(ClipboardServiceTest, LongTextsAreKeptUpToTheBoundTheNewestFirst)
{
    FakePasteboard pasteboard;
    ClipboardService clipboard(pasteboard);
    // 2 MiB each in memory: four fill the bound.
    const qsizetype length = 1 << 20;
    for (int n = 0; n < 20; ++n)
        copyAndPoll(pasteboard, clipboard, QString(length, QChar(u'a' + n)));
    // Long texts are listed some time after their poll. The last of the twenty is made of "t", so
    // once it is in front the others have been dealt with; value(0) gives an empty item while the
    // list has none.
    ASSERT_TRUE(waitUntil([&] { return clipboard.items().value(0).text.startsWith(u't'); }));
    const auto firstLetters = [&] {
        QString letters;
        // A dash marks a text that does not have the full length, so one that had been cut short
        // would show up.
        for (const ClipItem &item : clipboard.items())
            letters += item.text.size() == length ? item.text.front() : QChar(u'-');
        return letters;
    };
    EXPECT_EQ(firstLetters(), "tsrq");

    // A short copy takes its few bytes from the oldest long one.
    copyAndPoll(pasteboard, clipboard, "short");
    // The dash is "short" itself. The four long texts had filled the bound, so the oldest, "q", is
    // dropped whole to make room.
    EXPECT_EQ(firstLetters(), "-tsr");
    EXPECT_EQ(clipboard.items().value(0).text, "short");
}

TEST(ClipboardServiceTest, TakesTheCountWhenMadeAndAfterItsOwnWrite)
{
    FakePasteboard pasteboard;
    pasteboard.count = 41;
    ClipboardService clipboard(pasteboard);
    // The constructor takes over the count it finds, here 41. The write in copy() moves it to 42,
    // and the service must take that too, or its next poll would read its own text as a new copy.
    EXPECT_EQ(clipboard.changeCount(), 41);
    clipboard.add("A");
    clipboard.copy(clipboard.items()[0]);
    EXPECT_EQ(clipboard.changeCount(), 42);
    EXPECT_EQ(pasteboard.written, QStringList{"A"});
}

// A megabyte of UTF-8, the most the clipboard hands over, of "A" and a combining acute accent:
// Qt normalizes it in one call only in seconds.
QString decomposedMegabyte()
{
    // "A" takes one byte and the accent two, so a third of 1,048,576 copies, 349,525, come to
    // 1,048,575 bytes.
    return QString::fromUtf16(u"A\u0301").repeated((1 << 20) / 3);
}

TEST(ClipboardServiceTest, ADecomposedMegabyteHoldsUpNeitherThePanelNorLaterCopies)
{
    FakePasteboard pasteboard;
    ClipboardService clipboard(pasteboard);
    const QString decomposed = decomposedMegabyte();
    // How long the heartbeat's poll, on the panel's thread, takes at most.
    qint64 longestPoll = 0;
    auto timedCopy = [&](const QString &text) {
        QElapsedTimer poll;
        poll.start();
        copyAndPoll(pasteboard, clipboard, text);
        longestPoll = std::max(longestPoll, poll.elapsed());
    };
    timedCopy(decomposed);
    QElapsedTimer clock;
    clock.start();
    for (const char *text : {"one", "two", "three"})
        timedCopy(text);
    // The long text was copied first, so it belongs at the end, although its key takes the
    // longest: later copies must not overtake it.
    EXPECT_TRUE(waitUntil([&] {
        return texts(clipboard) == QStringList({"three", "two", "one", decomposed});
    }));
    EXPECT_LT(clock.elapsed(), 1000) << "the next copies were recorded that late";
    EXPECT_LT(longestPoll, 100);

    // An equivalent spelling replaces it, and the copies after it are as quick.
    const QString composed = QString::fromUtf16(u"\u00c1").repeated((1 << 20) / 3);
    // One character for each pair of the first text, so both normalize to the same. The list below
    // has only this spelling, ahead of "three" because it was copied later.
    timedCopy(composed);
    clock.restart();
    timedCopy("four");
    EXPECT_TRUE(waitUntil([&] {
        return texts(clipboard) == QStringList({"four", composed, "three", "two", "one"});
    }));
    EXPECT_LT(clock.elapsed(), 1000) << "the next copy was recorded that late";
    EXPECT_LT(longestPoll, 100);
}

TEST(ClipboardServiceTest, ALongTextOnItsWayInIsClearedWithTheRestAndLetGoWhenTheServiceGoes)
{
    FakePasteboard pasteboard;
    {
        ClipboardService clipboard(pasteboard);
        copyAndPoll(pasteboard, clipboard, "before");
        copyAndPoll(pasteboard, clipboard, decomposedMegabyte());
        copyAndPoll(pasteboard, clipboard, "queued behind it");
        // Must drop the listed text, the long one still being keyed and the short one queued
        // behind it. The wait below gives any of them time to turn up wrongly.
        clipboard.clear();
        copyAndPoll(pasteboard, clipboard, "after the clearing");
        waitUntil([] { return false; }, 300);
        EXPECT_EQ(texts(clipboard), QStringList{"after the clearing"});

        // Copied back while a long text is on its way: both keep their order.
        copyAndPoll(pasteboard, clipboard, decomposedMegabyte() + "!");
        // The long text is not listed yet, so the first item is "after the clearing". It was
        // copied back later than the long text was copied, and so ends up in front of it.
        clipboard.copy(clipboard.items()[0]);
        EXPECT_TRUE(waitUntil([&] {
            return texts(clipboard) ==
                   QStringList({"after the clearing", decomposedMegabyte() + "!"});
        }));
    }
    // Started before the block and read after it, so that the service's destructor is timed with
    // five different long texts still on their way.
    QElapsedTimer clock;
    clock.start();
    {
        ClipboardService clipboard(pasteboard);
        for (int i = 0; i < 5; ++i)
            copyAndPoll(pasteboard, clipboard, decomposedMegabyte() + QString::number(i));
    }
    EXPECT_LT(clock.elapsed(), 1000) << "the service waited for its keys when it went";
}
