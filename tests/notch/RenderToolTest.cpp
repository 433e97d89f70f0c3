// SPDX-License-Identifier: GPL-3.0-or-later
// The headless renderer draws the real views: the collapsed body is the notch, the open body
// fills the panel, and the open content draws something. Its pretend track carries hostile
// tags, which must show as the characters they are.
#include "support/Ink.h"
#include "support/ScreenReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>

namespace {

bool drawsSomethingBrighter(const QImage &image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 80)
                return true;
    return false;
}

// The open music tab on a 190 × 32 notch: the content starts 20 points in and 14 below the
// top strip; the 110-point cover is centred in its height, the texts start 16 points after it
// and end 16 points before the three 40-point buttons.
const QRect coverArea(20, 72, 110, 110);
const QRect textColumn(146, 46, 322, 162);

class RenderToolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        out = new QTemporaryDir;
        // A rich text that took effect would fetch the picture from here.
        listener = new QTcpServer;
        ASSERT_TRUE(listener->listen(QHostAddress::LocalHost));
        const QString picture =
            QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">").arg(listener->serverPort());

        QProcess render;
        render.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("LANGUAGE", "en");
        render.setProcessEnvironment(env);
        render.start(FENLO_RENDER,
                     {"--title", "<b>BOLD</b> <font color=\"red\">red</font> " + picture,
                      "--artist", "<i>Ital</i> Artist", "--player",
                      "<font color=\"red\">Player</font>", out->path()});
        ASSERT_TRUE(render.waitForFinished(60000));
        ASSERT_EQ(render.exitCode(), 0);
    }

    static void TearDownTestSuite()
    {
        delete listener;
        delete out;
    }

    static QImage picture(const QString &name)
    {
        return QImage(QDir(out->path()).filePath(name + "-en.png"));
    }

    static QTemporaryDir *out;
    static QTcpServer *listener;
};

QTemporaryDir *RenderToolTest::out = nullptr;
QTcpServer *RenderToolTest::listener = nullptr;

} // namespace

TEST_F(RenderToolTest, DrawsCollapsedAndOpenPanels)
{
    const QImage collapsed = picture("collapsed");
    ASSERT_EQ(collapsed.size(), QSize(660, 222));
    EXPECT_EQ(blackRunWidth(collapsed, 10), 190);
    EXPECT_EQ(blackRunWidth(collapsed, 100), 0);

    // A row of the body left black, and where the tab draws its hint or its content.
    const struct
    {
        const char *tab;
        int blackRow;
        QRect drawn;
    } tabs[] = {
        {"music", 185, {300, 90, 60, 40}},
        {"files", 185, {300, 90, 60, 40}},
        {"calendar", 185, {300, 90, 60, 40}},
        {"clipboard", 185, {300, 90, 60, 40}},
        // Its process list reaches the bottom; the gauges' texts are on the left.
        {"monitor", 40, {20, 46, 150, 20}},
    };
    for (const auto &t : tabs) {
        const QImage open = picture(QString("open-%1").arg(t.tab));
        ASSERT_FALSE(open.isNull()) << t.tab;
        EXPECT_EQ(blackRunWidth(open, t.blackRow), 660) << t.tab;
        EXPECT_TRUE(drawsSomethingBrighter(open, t.drawn)) << t.tab << ": nothing drawn";
        EXPECT_TRUE(drawsSomethingBrighter(open, {14, 4, 170, 24})) << t.tab << ": no tab bar";
    }
    // The monitor's rows, sorted by CPU then by memory, under the header with its two buttons.
    for (const char *shot : {"open-monitor", "open-monitor-memory"}) {
        const QImage monitor = picture(shot);
        ASSERT_FALSE(monitor.isNull()) << shot;
        EXPECT_TRUE(drawsSomethingBrighter(monitor, {190, 70, 450, 130})) << shot << ": no rows";
    }

    // The notes tab: the note's faint rectangle with the placeholder in its top corner, and
    // the countdown's time in the column on the right.
    const QImage notes = picture("open-notes");
    ASSERT_FALSE(notes.isNull());
    for (int x : {2, 657})
        EXPECT_EQ(notes.pixel(x, 185) & 0xffffff, 0u) << "the open body is narrower at " << x;
    EXPECT_GT(qGray(notes.pixel(300, 150)), 10) << "no note rectangle";
    EXPECT_LT(qGray(notes.pixel(300, 150)), 40) << "no note rectangle";
    EXPECT_TRUE(drawsSomethingBrighter(notes, {30, 50, 150, 20})) << "no placeholder";
    EXPECT_TRUE(drawsSomethingBrighter(notes, {480, 70, 130, 45})) << "no countdown";
    EXPECT_TRUE(drawsSomethingBrighter(notes, {14, 4, 170, 24})) << "no tab bar";
}

TEST_F(RenderToolTest, TagsInTrackTextsShowAsTheCharactersTheyAre)
{
    listener->waitForNewConnection(0);
    EXPECT_FALSE(listener->hasPendingConnections()) << "the picture named in the title was fetched";
    for (const char *name : {"open-music-no-cover", "open-music-playing"}) {
        const QImage shot = picture(name);
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_EQ(redPixels(shot, textColumn), 0) << name << ": a colour tag took effect";
    }

    // Drawn literally, the title takes two lines, the second cut short at the column's end;
    // drawn as markup it would be one short line, "BOLD red".
    const QImage shot = picture("open-music-no-cover");
    const QList<InkBand> lines = inkBands(shot, textColumn, 120);
    ASSERT_GE(lines.size(), 3) << "title on two lines and the artist";
    EXPECT_GT(lines[0].width(), textColumn.width() * 0.45) << "first title line";
    EXPECT_GT(lines[1].width(), textColumn.width() * 0.8) << "second title line";
}

TEST_F(RenderToolTest, TrackWithoutCoverShowsThePlaceholder)
{
    const QImage shot = picture("open-music-no-cover");
    ASSERT_FALSE(shot.isNull());
    // White at 0.1 over the black body, inside the rounded corners.
    for (const QPoint at : {QPoint(10, 18), QPoint(100, 28), QPoint(20, 100), QPoint(55, 8)})
        EXPECT_NEAR(qGray(shot.pixel(coverArea.topLeft() + at)), 26, 6) << at.x() << "," << at.y();
    EXPECT_LT(qGray(shot.pixel(coverArea.topLeft())), 10) << "the corner is rounded";
    // The note symbol at white 0.5 in the middle.
    const QList<InkBand> note = inkBands(shot, coverArea.adjusted(30, 30, -30, -30), 100);
    ASSERT_EQ(note.size(), 1) << "one symbol in the middle";
    int brightest = 0;
    for (int y = coverArea.top(); y <= coverArea.bottom(); ++y)
        for (int x = coverArea.left(); x <= coverArea.right(); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    EXPECT_NEAR(brightest, 140, 15) << "white 0.5 over the white 0.1";

    // With a cover, the cover shows instead.
    const QImage withCover = picture("open-music-playing");
    EXPECT_GT(qRed(withCover.pixel(coverArea.center())), 150);
}

// Four events, the second with a meeting: only its card has the coloured Join capsule at its
// right end; with no calendar readable the hint replaces the cards.
TEST_F(RenderToolTest, CalendarCardsJoinOnlyWhereThereIsAMeeting)
{
    const QImage events = picture("open-calendar-events");
    ASSERT_FALSE(events.isNull());
    const auto coloured = [&](int y) {
        for (int x = 580; x < 635; ++x) {
            const QColor c = events.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) -
                    std::min({c.red(), c.green(), c.blue()}) >
                60)
                return true;
        }
        return false;
    };
    const int cardMiddles[] = {62, 101, 140, 179};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(coloured(cardMiddles[i]), i == 1) << "card " << i;
    for (int y : cardMiddles)
        EXPECT_TRUE(drawsSomethingBrighter(events, {30, y - 6, 100, 12})) << "no time at " << y;

    const QImage denied = picture("open-calendar-denied");
    ASSERT_FALSE(denied.isNull());
    EXPECT_TRUE(drawsSomethingBrighter(denied, {300, 90, 60, 40})) << "no hint";
    EXPECT_FALSE(drawsSomethingBrighter(denied, {30, 56, 100, 12})) << "a card is left";
}
