// SPDX-License-Identifier: GPL-3.0-or-later
// The real clipboard on a virtual X server: texts other programs copy are recorded as the
// heartbeat polls, private copies are not (and their text is never asked for), large texts
// arrive in pieces up to the cap, type names are bounded in length and number and not kept
// after their owner, and an owner that never answers holds up nobody.
#include "platform/Pasteboard.h"
#include "shelf/ClipboardService.h"
#include "support/OwnerProcess.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

// This process's resident memory, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

QStringList texts(const ClipboardService &clipboard)
{
    QStringList list;
    for (const ClipItem &item : clipboard.items())
        list.append(item.text);
    return list;
}

using Owner = OwnerProcess;

// What `xclip -o` reads from the clipboard; the event loop keeps running meanwhile, as the
// owner may be this very process.
QString readWithXclip()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// xclip copies a text and waits in the foreground until another program takes the clipboard.
std::unique_ptr<Owner> copyWithXclip(const QString &text)
{
    auto owner = std::make_unique<Owner>(QStringLiteral("xclip"),
                                         QStringList{"-quiet", "-selection", "clipboard", "-i"},
                                         text.toUtf8());
    waitUntil([&] { return readWithXclip() == text; }, 5000);
    return owner;
}

class PasteboardTest : public ::testing::Test
{
protected:
    // Polls at the heartbeat's pace until `done` holds or `timeoutMs` passes.
    template <typename Predicate> bool pollUntil(Predicate done, int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            clipboard.poll();
            waitUntil([] { return false; }, 100);
        }
        return true;
    }
    // Lets `count` polls pass.
    void polls(int count)
    {
        for (int i = 0; i < count; ++i) {
            clipboard.poll();
            waitUntil([] { return false; }, 100);
        }
    }
    // The port has read the content offered with `type`.
    bool seen(const QString &type)
    {
        return pollUntil([&] { return pasteboard->types().contains(type); });
    }

    std::unique_ptr<Pasteboard> pasteboard = createSystemPasteboard();
    ClipboardService clipboard{*pasteboard};
};

} // namespace

TEST(PasteboardLaunchTest, TheTextOnTheClipboardAtLaunchIsNotRecordedTheNextOneIs)
{
    const auto before = copyWithXclip("there at launch");
    auto pasteboard = createSystemPasteboard();
    ClipboardService clipboard(*pasteboard);
    for (int i = 0; i < 15; ++i) {
        clipboard.poll();
        waitUntil([] { return false; }, 100);
    }
    EXPECT_TRUE(clipboard.items().isEmpty());

    const auto after = copyWithXclip("  copied with xclip \n");
    EXPECT_TRUE(waitUntil(
        [&] {
            clipboard.poll();
            return texts(clipboard) == QStringList{"copied with xclip"};
        },
        5000))
        << texts(clipboard).join('|').toStdString();
}

TEST_F(PasteboardTest, PrivateCopiesAreNotRecordedNorTheirTextAskedFor)
{
    const struct
    {
        const char *marker;
        bool recorded;
    } cases[] = {
        {"x-kde-passwordManagerHint=secret", false},
        {"org.nspasteboard.ConcealedType=1", false},
        {"org.nspasteboard.TransientType=1", false},
        {"x-kde-passwordManagerHint=public", true},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString text = QString("copy %1").arg(++n);
        const QString marker = QString::fromLatin1(c.marker);
        Owner owner(CLIPBOARD_OWNER, {text, marker});
        ASSERT_TRUE(owner.waitForReady()) << c.marker;
        ASSERT_TRUE(seen(marker.section('=', 0, 0))) << c.marker << ": never read";
        if (c.recorded)
            EXPECT_TRUE(pollUntil([&] { return clipboard.items().value(0).text == text; }));
        polls(3);
        EXPECT_EQ(clipboard.items().value(0).text == text, c.recorded) << c.marker;
        EXPECT_EQ(owner.output().contains("asked text/plain"), c.recorded)
            << c.marker << ":\n"
            << owner.output().constData();
    }
}

// xterm and xclip copy and exit within a fraction of a second, taking the content with them.
TEST_F(PasteboardTest, ACopyWhoseProgramExitsAtOnceIsRecorded)
{
    polls(1);
    for (const QString text : {"gone at once", "gone at once, again"}) {
        Owner owner(CLIPBOARD_OWNER, {"--exit-after", "100", text});
        ASSERT_TRUE(owner.waitForReady());
        ASSERT_TRUE(waitUntil([&] { return owner.hasExited(); }, 5000));
        // The heartbeat's next poll comes only now, when nobody owns the clipboard.
        waitUntil([] { return false; }, 500);
        clipboard.poll();
        EXPECT_EQ(clipboard.items().value(0).text, text);
    }
}

// While the history is kept, no poll is needed at all: each copy the X server announces is
// read and recorded as it is made, its program gone a moment later or not.
TEST_F(PasteboardTest, AKeptHistoryRecordsEachCopyWithoutPolls)
{
    EXPECT_TRUE(pasteboard->announcesChanges());
    clipboard.setKept(true);
    for (const QString text : {"kept at once", "kept at once, again"}) {
        Owner owner(CLIPBOARD_OWNER, {"--exit-after", "100", text});
        ASSERT_TRUE(owner.waitForReady());
        EXPECT_TRUE(waitUntil([&] { return clipboard.items().value(0).text == text; }, 5000))
            << "never recorded without a poll";
    }
    // Not kept, copies wait for a poll, and the watch of the polls lapses as before.
    clipboard.setKept(false);
    waitUntil([] { return false; }, int(Pasteboard::watchSeconds * 1000) + 200);
    Owner owner(CLIPBOARD_OWNER, {"--exit-after", "100", "not kept"});
    ASSERT_TRUE(owner.waitForReady());
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(clipboard.items().value(0).text, "kept at once, again");
}

TEST_F(PasteboardTest, CopiedFilesAreSkippedAndCopiedLinksKept)
{
    const struct
    {
        const char *text;
        const char *type;
        bool recorded;
    } cases[] = {
        {"/home/ana/a.txt\n/home/ana/b c.txt",
         "x-special/gnome-copied-files=copy\nfile:///home/ana/a.txt", false},
        {"file:///home/ana/a.txt\r\n", "text/uri-list=file:///home/ana/a.txt", false},
        {"https://example.org/harbour", "text/uri-list=https://example.org/harbour", true},
        {"Harbour notes\n/home/ana/a.txt", "text/uri-list=file:///home/ana/a.txt", true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString type = QString::fromUtf8(c.type);
        const QString expected = text.trimmed();
        Owner owner(CLIPBOARD_OWNER, {text, type});
        ASSERT_TRUE(owner.waitForReady()) << c.text;
        ASSERT_TRUE(seen(type.section('=', 0, 0))) << c.text << ": never read";
        if (c.recorded)
            EXPECT_TRUE(pollUntil([&] { return clipboard.items().value(0).text == expected; }))
                << c.text;
        polls(3);
        EXPECT_EQ(clipboard.items().value(0).text == expected, c.recorded) << c.text;
    }
}

TEST_F(PasteboardTest, LargeTextsArriveInPiecesUpToTheCap)
{
    const struct
    {
        qsizetype bytes;
        bool recorded;
    } cases[] = {{600'000, true}, {(1 << 20) + 1, false}, {3 << 20, false}, {1 << 20, true}};
    for (const auto &c : cases) {
        const QString marker = QString("size%1=1").arg(c.bytes);
        Owner owner(CLIPBOARD_OWNER, {"--bytes", QString::number(c.bytes), marker});
        ASSERT_TRUE(owner.waitForReady());
        ASSERT_TRUE(seen(marker.section('=', 0, 0))) << c.bytes;
        polls(2);
        const qsizetype got = clipboard.items().value(0).text.size();
        EXPECT_EQ(got == c.bytes, c.recorded) << c.bytes << " bytes offered, " << got << " kept";
    }
}

TEST_F(PasteboardTest, TypeNamesAreBoundedInLengthAndNumber)
{
    const struct
    {
        const char *what;
        int count;
        int bytes;
        bool recorded;
    } cases[] = {
        {"hundreds of names of 64 KB", 300, 65000, true},
        {"names just over the length", 40, 257, true},
        {"more names than are read", 600, 20, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString text = QString("offered with many types %1").arg(++n);
        // The previous owner's going is read before this one comes.
        ASSERT_TRUE(pollUntil([&] { return pasteboard->types().isEmpty(); })) << c.what;
        const qint64 before = clipboard.changeCount();
        Owner owner(INVENTED_TYPES_OWNER,
                    {text, QString::number(c.count), QString::number(c.bytes)});
        ASSERT_TRUE(owner.waitForReady()) << c.what;
        ASSERT_TRUE(pollUntil([&] { return clipboard.changeCount() != before; })) << c.what;
        polls(2);
        EXPECT_EQ(clipboard.items().value(0).text == text, c.recorded) << c.what;
        EXPECT_EQ(pasteboard->types().contains("x-short-marker"), c.recorded) << c.what;
        qsizetype longest = 0;
        for (const QString &type : pasteboard->types())
            longest = std::max(longest, type.size());
        EXPECT_LE(longest, 256) << c.what;
        EXPECT_LE(pasteboard->types().size(), 512) << c.what;
    }
}

TEST_F(PasteboardTest, TypeNamesAnOwnerInventedAreNotKeptOnceItIsGone)
{
    // The reader exists before the measure starts.
    {
        const auto first = copyWithXclip("first");
        ASSERT_TRUE(pollUntil([&] { return texts(clipboard).value(0) == "first"; }));
    }
    ASSERT_TRUE(pollUntil([&] { return pasteboard->types().isEmpty(); }))
        << "the owner's quitting went unnoticed";
    const qint64 before = residentBytes();
    // Each owner invents hundreds of new names of 64 KB, 20 MB as Qt holds text.
    for (int round = 0; round < 3; ++round) {
        const QString text = QString("round %1").arg(round);
        Owner owner(INVENTED_TYPES_OWNER, {text, "300", "65000"});
        ASSERT_TRUE(owner.waitForReady());
        EXPECT_TRUE(pollUntil([&] { return texts(clipboard).value(0) == text; })) << round;
    }
    ASSERT_TRUE(pollUntil([&] { return pasteboard->types().isEmpty(); }));
    const qint64 grown = residentBytes() - before;
    EXPECT_LT(grown, 10 << 20) << grown / 1024 << " KiB kept";
    std::printf("resident memory after three owners of invented names: %+lld KiB\n", grown / 1024);
}

TEST_F(PasteboardTest, CopyingBackPutsTheTextOnTheClipboardWithoutRecordingItAgain)
{
    const auto a = copyWithXclip("A");
    ASSERT_TRUE(pollUntil([&] { return texts(clipboard) == QStringList{"A"}; }));
    const auto b = copyWithXclip("B");
    ASSERT_TRUE(pollUntil([&] { return texts(clipboard) == QStringList({"B", "A"}); }));

    clipboard.copy(clipboard.items()[1]);
    EXPECT_EQ(readWithXclip(), "A");
    const QList<ClipItem> after = clipboard.items();
    EXPECT_EQ(texts(clipboard), QStringList({"A", "B"}));
    polls(15);
    EXPECT_EQ(clipboard.items(), after) << "our own write was recorded";
}

TEST_F(PasteboardTest, AnOwnerThatNeverAnswersHoldsUpNobody)
{
    // The main thread's longest stall, from a timer that should fire every 10 ms.
    QElapsedTimer sinceLast;
    qint64 longestGap = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceLast.restart()); });

    Owner hung(HUNG_CLIPBOARD_OWNER, {});
    ASSERT_TRUE(hung.waitForReady());
    sinceLast.start();
    beat.start(10);
    qint64 longestPoll = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 before = clipboard.changeCount();
    // The read gives up on the owner and the count moves on without any content.
    while (clipboard.changeCount() == before && elapsed.elapsed() < 5000) {
        QElapsedTimer poll;
        poll.start();
        clipboard.poll();
        longestPoll = std::max(longestPoll, poll.nsecsElapsed() / 1000);
        waitUntil([] { return false; }, 100);
    }
    const qint64 gaveUp = elapsed.elapsed();
    polls(5);
    beat.stop();
    EXPECT_NE(clipboard.changeCount(), before) << "the read never gave up";
    EXPECT_TRUE(pasteboard->types().isEmpty());
    EXPECT_TRUE(clipboard.items().isEmpty());
    // Waiting on the owner the way Qt's own clipboard does would stall for seconds.
    EXPECT_LT(longestGap, 1000) << "the main thread stalled";
    std::printf("hung owner: longest poll %lld us, longest main-thread gap %lld ms, "
                "read given up after %lld ms\n",
                longestPoll, longestGap, gaveUp);

    // The next copy is read as ever.
    const auto next = copyWithXclip("after the hang");
    EXPECT_TRUE(pollUntil([&] { return texts(clipboard) == QStringList{"after the hang"}; }));
}

// The application connects to a display of the test's own.
int main(int argc, char **argv)
{
    VirtualDisplay display;
    if (!display.isRunning()) {
        std::fprintf(stderr, "no virtual display\n");
        return 1;
    }
    qputenv("DISPLAY", display.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
