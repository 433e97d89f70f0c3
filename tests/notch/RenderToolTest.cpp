// The headless renderer draws the real views: the collapsed body is the notch, the open body
// fills the panel, and the open content draws something.
#include "support/ScreenReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

bool drawsSomethingBrighter(const QImage &image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 80)
                return true;
    return false;
}

} // namespace

TEST(RenderToolTest, DrawsCollapsedAndOpenPanels)
{
    QTemporaryDir out;
    QProcess render;
    render.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("LANGUAGE", "en");
    render.setProcessEnvironment(env);
    render.start(FENLO_RENDER, {out.path()});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);

    const QImage collapsed(QDir(out.path()).filePath("collapsed-en.png"));
    ASSERT_EQ(collapsed.size(), QSize(660, 222));
    EXPECT_EQ(blackRunWidth(collapsed, 10), 190);
    EXPECT_EQ(blackRunWidth(collapsed, 100), 0);

    for (const char *tab : {"music", "files", "calendar", "notes", "clipboard", "monitor"}) {
        const QImage open(QDir(out.path()).filePath(QString("open-%1-en.png").arg(tab)));
        ASSERT_FALSE(open.isNull()) << tab;
        EXPECT_EQ(blackRunWidth(open, 185), 660) << tab;
        EXPECT_TRUE(drawsSomethingBrighter(open, {300, 90, 60, 40})) << tab << ": no hint drawn";
        EXPECT_TRUE(drawsSomethingBrighter(open, {14, 4, 170, 24})) << tab << ": no tab bar";
    }
}
