// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard on a headless sway, seen from a Wayland client that never has the focus: texts
// other programs copy are recorded as the heartbeat polls, private copies are not (and their
// text is never asked for), texts over the cap are skipped, type names are bounded in length
// and number as on X11, a program that never hands its text over holds up nobody, and a text
// copied back is offered to other programs.
#include "platform/linux/wayland/DataControlPasteboard.h"
#include "shelf/ClipboardService.h"
#include "support/HeadlessSway.h"
#include "support/OwnerProcess.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

HeadlessSway *sway = nullptr;

QStringList texts(const ClipboardService &clipboard)
{
    QStringList list;
    for (const ClipItem &item : clipboard.items())
        list.append(item.text);
    return list;
}

// A program of the compositor's other clients, which owns the clipboard until the test ends it.
class Owner : public OwnerProcess
{
public:
    Owner(const QString &program, const QStringList &arguments, const QByteArray &input = {})
        : OwnerProcess(program, arguments, input,
                       sway->clientEnvironment(QProcessEnvironment::systemEnvironment()))
    {
    }
};

// What `wl-paste` reads from the clipboard; the event loop keeps running meanwhile, as the
// owner may be this very process.
QString readWithWlPaste(const QStringList &options = {})
{
    QProcess paste;
    paste.setProcessEnvironment(sway->clientEnvironment(QProcessEnvironment::systemEnvironment()));
    paste.start(QStringLiteral("wl-paste"), options + QStringList{"--no-newline"});
    waitUntil([&] { return paste.state() == QProcess::NotRunning; }, 5000);
    return QString::fromUtf8(paste.readAllStandardOutput());
}

// wl-copy copies a text and serves it in the foreground until another program copies;
// `options` may name the one type it is offered as.
std::unique_ptr<Owner> copyWithWlCopy(const QString &text, const QStringList &options = {})
{
    auto owner = std::make_unique<Owner>(QStringLiteral("wl-copy"),
                                         options + QStringList{"--foreground"}, text.toUtf8());
    waitUntil([&] { return readWithWlPaste(options) == text; }, 5000);
    return owner;
}

class WaylandPasteboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!sway->isRunning())
            GTEST_SKIP() << "no headless sway here: " << sway->error().toStdString();
        pasteboard = createDataControlPasteboard();
        ASSERT_TRUE(pasteboard) << "the sway lets no clipboard manager in";
        clipboard = std::make_unique<ClipboardService>(*pasteboard);
    }

    // Polls at the heartbeat's pace until `done` holds or `timeoutMs` passes.
    template <typename Predicate> bool pollUntil(Predicate done, int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            clipboard->poll();
            waitUntil([] { return false; }, 100);
        }
        return true;
    }
    void polls(int count)
    {
        for (int i = 0; i < count; ++i) {
            clipboard->poll();
            waitUntil([] { return false; }, 100);
        }
    }
    // The port has read the content offered with `type`.
    bool seen(const QString &type)
    {
        return pollUntil([&] { return pasteboard->types().contains(type); });
    }

    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<ClipboardService> clipboard;
};

} // namespace

TEST_F(WaylandPasteboardTest, TheTextOnTheClipboardAtLaunchIsNotRecordedTheNextOneIs)
{
    const auto before = copyWithWlCopy("there at launch");
    clipboard.reset();
    pasteboard = createDataControlPasteboard();
    clipboard = std::make_unique<ClipboardService>(*pasteboard);
    polls(15);
    EXPECT_TRUE(clipboard->items().isEmpty());

    const auto after = copyWithWlCopy("  copied with wl-copy \n");
    EXPECT_TRUE(pollUntil([&] { return texts(*clipboard) == QStringList{"copied with wl-copy"}; }))
        << texts(*clipboard).join('|').toStdString();
}

TEST_F(WaylandPasteboardTest, PrivateCopiesAreNotRecordedNorTheirTextAskedFor)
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
        Owner owner(DATA_CONTROL_OWNER, {text, marker});
        ASSERT_TRUE(owner.waitForReady()) << c.marker;
        ASSERT_TRUE(seen(marker.section('=', 0, 0))) << c.marker << ": never read";
        if (c.recorded)
            EXPECT_TRUE(pollUntil([&] { return clipboard->items().value(0).text == text; }));
        polls(3);
        EXPECT_EQ(clipboard->items().value(0).text == text, c.recorded) << c.marker;
        EXPECT_EQ(owner.output().contains("asked text/plain"), c.recorded)
            << c.marker << ":\n"
            << owner.output().constData();
    }

    // A password manager's copy as wl-copy makes it: the marker type alone.
    const auto hint = copyWithWlCopy("secret", {"--type", "x-kde-passwordManagerHint"});
    ASSERT_TRUE(seen(PasteboardMarkers::passwordHint));
    polls(3);
    EXPECT_EQ(pasteboard->markerValue(PasteboardMarkers::passwordHint), "secret");
    EXPECT_NE(clipboard->items().value(0).text, "secret");
}

// A program that copies and exits at once takes the content with it.
TEST_F(WaylandPasteboardTest, ACopyWhoseProgramExitsAtOnceIsRecorded)
{
    polls(1);
    for (const QString text : {"gone at once", "gone at once, again"}) {
        Owner owner(DATA_CONTROL_OWNER, {"--exit-after", "100", text});
        ASSERT_TRUE(owner.waitForReady());
        ASSERT_TRUE(waitUntil([&] { return owner.hasExited(); }, 5000));
        // The heartbeat's next poll comes only now, when nobody owns the clipboard.
        waitUntil([] { return false; }, 500);
        clipboard->poll();
        EXPECT_EQ(clipboard->items().value(0).text, text);
    }
}

TEST_F(WaylandPasteboardTest, CopiedFilesAreSkippedAndCopiedLinksKept)
{
    const struct
    {
        const char *text;
        const char *type;
        bool recorded;
    } cases[] = {
        {"/home/ana/a.txt\n/home/ana/b c.txt",
         "x-special/gnome-copied-files=copy\nfile:///home/ana/a.txt", false},
        {"https://example.org/harbour", "text/uri-list=https://example.org/harbour", true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString type = QString::fromUtf8(c.type);
        Owner owner(DATA_CONTROL_OWNER, {text, type});
        ASSERT_TRUE(owner.waitForReady()) << c.text;
        ASSERT_TRUE(seen(type.section('=', 0, 0))) << c.text << ": never read";
        if (c.recorded)
            EXPECT_TRUE(pollUntil([&] { return clipboard->items().value(0).text == text; }));
        polls(3);
        EXPECT_EQ(clipboard->items().value(0).text == text, c.recorded) << c.text;
    }
}

TEST_F(WaylandPasteboardTest, TextsOverTheCapAreSkippedWhole)
{
    const struct
    {
        qsizetype bytes;
        bool recorded;
    } cases[] = {{600'000, true}, {(1 << 20) + 1, false}, {3 << 20, false}, {1 << 20, true}};
    for (const auto &c : cases) {
        const QString marker = QString("size%1=1").arg(c.bytes);
        Owner owner(DATA_CONTROL_OWNER, {"--bytes", QString::number(c.bytes), marker});
        ASSERT_TRUE(owner.waitForReady());
        ASSERT_TRUE(seen(marker.section('=', 0, 0))) << c.bytes;
        polls(2);
        const qsizetype got = clipboard->items().value(0).text.size();
        EXPECT_EQ(got == c.bytes, c.recorded) << c.bytes << " bytes offered, " << got << " kept";
    }
}

TEST_F(WaylandPasteboardTest, TypeNamesAreBoundedInLengthAndNumber)
{
    const struct
    {
        const char *what;
        int count;
        int bytes;
        bool recorded;
    } cases[] = {
        {"names just over the length", 40, 257, true},
        {"names of 2 KB", 40, 2000, true},
        {"more names than are read", 600, 20, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString text = QString("offered with many types %1").arg(++n);
        QStringList arguments{text, "x-short-marker=1"};
        for (int i = 0; i < c.count; ++i)
            arguments.append(
                QString("x-invented-%1-%2-").arg(n).arg(i).leftJustified(c.bytes, 'n') + "=1");
        // The previous owner's going is read before this one comes.
        ASSERT_TRUE(pollUntil([&] { return pasteboard->types().isEmpty(); })) << c.what;
        const qint64 before = clipboard->changeCount();
        Owner owner(DATA_CONTROL_OWNER, arguments);
        ASSERT_TRUE(owner.waitForReady()) << c.what;
        ASSERT_TRUE(pollUntil([&] { return clipboard->changeCount() != before; })) << c.what;
        polls(2);
        EXPECT_EQ(clipboard->items().value(0).text == text, c.recorded) << c.what;
        EXPECT_EQ(pasteboard->types().contains("x-short-marker"), c.recorded) << c.what;
        for (const QString &type : pasteboard->types())
            EXPECT_LE(type.size(), 256) << c.what;
    }
}

TEST_F(WaylandPasteboardTest, CopyingBackOffersTheTextToOthersWithoutRecordingItAgain)
{
    // Texts of a few words: wl-copy offers a single letter as bytes of no known type.
    const QString first = "the first copy", second = "the second copy", third = "the third copy";
    const auto a = copyWithWlCopy(first);
    ASSERT_TRUE(pollUntil([&] { return texts(*clipboard) == QStringList{first}; }))
        << texts(*clipboard).join('|').toStdString();
    const auto b = copyWithWlCopy(second);
    ASSERT_TRUE(pollUntil([&] { return texts(*clipboard) == QStringList({second, first}); }));

    clipboard->copy(clipboard->items()[1]);
    EXPECT_EQ(readWithWlPaste(), first);
    const QList<ClipItem> after = clipboard->items();
    EXPECT_EQ(texts(*clipboard), QStringList({first, second}));
    polls(15);
    EXPECT_EQ(clipboard->items(), after) << "our own copy was recorded";

    // The next copy of another program is read as ever.
    const auto c = copyWithWlCopy(third);
    EXPECT_TRUE(pollUntil([&] {
        return texts(*clipboard) == QStringList({third, first, second});
    })) << texts(*clipboard).join('|').toStdString();
}

TEST_F(WaylandPasteboardTest, AProgramThatNeverHandsItsTextOverHoldsUpNobody)
{
    // The main thread's longest stall, from a timer that should fire every 10 ms.
    QElapsedTimer sinceLast;
    qint64 longestGap = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceLast.restart()); });

    Owner silent(DATA_CONTROL_OWNER, {"--silent"});
    ASSERT_TRUE(silent.waitForReady());
    sinceLast.start();
    beat.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 before = clipboard->changeCount();
    // The read gives up on the program and the count moves on without a text.
    while (clipboard->changeCount() == before && elapsed.elapsed() < 8000) {
        clipboard->poll();
        waitUntil([] { return false; }, 100);
    }
    const qint64 gaveUp = elapsed.elapsed();
    polls(5);
    beat.stop();
    EXPECT_NE(clipboard->changeCount(), before) << "the read never gave up";
    EXPECT_TRUE(silent.output().contains("asked text/plain")) << "the text was never asked for";
    EXPECT_FALSE(pasteboard->text().has_value());
    EXPECT_TRUE(clipboard->items().isEmpty());
    EXPECT_LT(longestGap, 1000) << "the main thread stalled";
    std::printf("silent program: longest main-thread gap %lld ms, read given up after %lld ms\n",
                longestGap, gaveUp);

    const auto next = copyWithWlCopy("after the silence");
    EXPECT_TRUE(pollUntil([&] { return texts(*clipboard) == QStringList{"after the silence"}; }));
}

// The application is a client of a sway of the test's own, and never takes the focus.
int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const std::unique_ptr<HeadlessSway> compositor =
        HeadlessSway::forThisProcess(argc, argv, QSize(640, 480));
    sway = compositor.get();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
