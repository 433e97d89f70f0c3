// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/StatusItem.h"

#include "ui/Symbols.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>

// Checks the tray icon and its menu at three levels: building an icon from a picture or the theme,
// choosing its ink from the colours a tray reports, and StatusItem itself. The icon tests render
// to pixels, mostly reduced to one colour by singleInk, while isMask and name show which source an
// icon came from. The menu tests drive the model directly and count the signals StatusItem emits.
// The last test gives StatusItem fake hints and a fake tray, then follows icons and menu out to
// the tray and menu requests back.
TEST(StatusItemTest, MenuIconComesFromThePictureResource)
{
    const QIcon icon = menuBarIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.isMask());
    EXPECT_EQ(icon.availableSizes().first(), QSize(18, 18));
}

TEST(StatusItemTest, MissingPictureFallsBackToTheSymbol)
{
    const QIcon icon = menuBarIcon(":/icons/NoSuchIcon.png");
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.isMask());
    const QImage expected =
        Symbols::render("rectangle.topthird.inset.filled", 18, QColor(0xe8, 0xe8, 0xe8));
    // QImage equality also compares the pixel format, so the pixmap's image is first converted to
    // that of the rendered symbol.
    EXPECT_EQ(icon.pixmap(18, 18).toImage().convertToFormat(expected.format()), expected);
}

// Every opaque pixel of the icon's 18-point picture, as one colour; invalid when they differ.
QColor singleInk(const QIcon &icon)
{
    const QImage image = icon.pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Soft edges are partly transparent, and their colour can shift by rounding when
            // stored multiplied by alpha, so they are left out.
            if (pixel.alpha() < 255)
                continue;
            if (ink.isValid() && pixel != ink)
                return QColor();
            ink = pixel;
        }
    // Still invalid when no pixel was opaque, so an empty picture fails the callers' comparison
    // just as a two-coloured one does.
    return ink;
}

TEST(StatusItemTest, PictureIsDrawnInTheGivenInk)
{
    for (const QColor &ink : {kLightTrayInk, kDarkTrayInk}) {
        const QIcon icon = menuBarIcon(kMenuIconResource, ink);
        EXPECT_EQ(singleInk(icon), ink) << ink.name().toStdString();
    }
}

TEST(StatusItemTest, ThemedIconIsFoundBesideTheProgramByItsName)
{
    const QString programDir = QFileInfo(QStringLiteral(FENLO_BINARY)).absolutePath();
    EXPECT_TRUE(QFileInfo::exists(programDir + "/../share/icons/hicolor/scalable/apps/" +
                                  kTrayIconName + ".svg"));
    // As on a desktop, where the hicolor theme's index lies in the system's icon folder.
    QIcon::setThemeSearchPaths({"/usr/share/icons"});
    QIcon::setThemeName("hicolor");
    // Must come after setThemeSearchPaths, which replaces the whole list and would drop the
    // program's folder again.
    addProgramIconPath(programDir);
    EXPECT_EQ(QIcon::themeSearchPaths().first(),
              QFileInfo(programDir + "/../share/icons").absoluteFilePath());
    const QIcon icon = themedTrayIcon();
    // A QIcon has a name only when it was loaded from a theme, so this rules out the fallback
    // picture.
    EXPECT_EQ(icon.name(), kTrayIconName);
    // Drawn in the symbolic foreground colour that trays replace with their own.
    EXPECT_EQ(singleInk(icon), QColor(0xbe, 0xbe, 0xbe));

    const QIcon missing = themedTrayIcon("fenlo-no-such-icon-symbolic");
    EXPECT_TRUE(missing.name().isEmpty());
    EXPECT_TRUE(missing.isMask()) << "the picture is the fallback";
    EXPECT_EQ(singleInk(missing), kLightTrayInk);
}

TEST(StatusItemTest, TrayInkFollowsTheInkTheTrayAsksFor)
{
    const auto asking = [](const QColor &normal) {
        return std::optional<TrayColors>(TrayColors{normal, Qt::red, Qt::yellow, Qt::green});
    };
    const struct
    {
        std::optional<TrayColors> colors;
        QColor ink;
    } cases[] = {
        {std::nullopt, kLightTrayInk},       {asking(QColor()), kLightTrayInk},
        {asking(Qt::black), kDarkTrayInk},   {asking(QColor(0x2e, 0x34, 0x36)), kDarkTrayInk},
        {asking(Qt::blue), kDarkTrayInk},    {asking(QColor(0x60, 0x60, 0x60)), kDarkTrayInk},
        {asking(Qt::white), kLightTrayInk},  {asking(QColor(0xbe, 0xbe, 0xbe)), kLightTrayInk},
        {asking(Qt::yellow), kLightTrayInk},
    };
    // The greys put the switch somewhere between 0x60 (96), which gets dark ink, and 0xbe (190),
    // which gets light. Pure blue and pure yellow share an HSL lightness of 50 % yet need opposite
    // inks, so lightness alone cannot decide; qGray, for one, tells them apart as 39 and 215.
    for (const auto &c : cases)
        EXPECT_EQ(trayInk(c.colors), c.ink)
            << (c.colors ? c.colors->normal.name().toStdString() : "no colours");
}

TEST(StatusItemTest, MenuHoldsSettingsSeparatorAndQuitWithKeyEquivalents)
{
    StatusItem item;
    const QList<MenuEntry> &entries = item.menu()->entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].title, QString::fromUtf8("Settings\u2026"));
    EXPECT_EQ(entries[0].shortcut, QKeySequence("Ctrl+,"));
    EXPECT_TRUE(entries[1].separator);
    EXPECT_EQ(entries[2].title, "Quit Fenlo");
    EXPECT_EQ(entries[2].shortcut, QKeySequence("Ctrl+Q"));

    QSignalSpy settings(&item, &StatusItem::settingsRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    item.menu()->activate(0);
    // Entry 1 is the separator; the counts of one below show that activating it requests nothing.
    item.menu()->activate(1);
    item.menu()->activate(2);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

TEST(StatusItemTest, KeyEquivalentsWorkWhileTheMenuIsOpen)
{
    StatusItem item;
    MenuModel &menu = *item.menu();
    QSignalSpy settings(&item, &StatusItem::settingsRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    menu.popup();
    EXPECT_TRUE(menu.pressKey(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FALSE(menu.isOpen()) << "choosing closes the menu";
    // Choosing Settings closed the menu, so it is opened again. Plain Q then matches nothing and
    // leaves it open for Ctrl+Q.
    menu.popup();
    EXPECT_FALSE(menu.pressKey(Qt::Key_Q, Qt::NoModifier));
    EXPECT_EQ(quit.count(), 0);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_TRUE(menu.pressKey(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_EQ(quit.count(), 1);
}

namespace {

struct FakeHints : TrayHints
{
    std::optional<TrayColors> inks;
    std::optional<TrayColors> colors() const override { return inks; }
};

struct FakeTray : StatusTray
{
    TrayIcons icons;
    QString toolTip;
    // Not owned; null until show is called, then the menu passed to it.
    MenuModel *menu = nullptr;
    void show(const TrayIcons &given, const QString &tip, MenuModel &shown) override
    {
        icons = given;
        toolTip = tip;
        menu = &shown;
    }
    void askForTheMenu(std::optional<QPoint> at) { emit menuRequested(at); }
};

} // namespace

TEST(StatusItemTest, TrayGetsBothIconsAndItsMenuRequestsArePassedOn)
{
    auto hints = std::make_unique<FakeHints>();
    // Set before the move, which leaves the test no pointer to the hints.
    hints->inks = TrayColors{Qt::black, Qt::red, Qt::yellow, Qt::green};
    auto tray = std::make_unique<FakeTray>();
    // Moving the unique_ptr hands over ownership but not the object's address, so this reference
    // holds while the new owner keeps the tray.
    FakeTray &shown = *tray;
    StatusItem item(std::move(hints), std::move(tray));
    EXPECT_EQ(shown.menu, item.menu());
    EXPECT_EQ(shown.toolTip, "Fenlo");
    EXPECT_FALSE(shown.icons.item.isNull());
    EXPECT_EQ(singleInk(shown.icons.docked), kDarkTrayInk) << "the docking tray asked for dark ink";

    QList<std::optional<QPoint>> requests;
    QObject::connect(&item, &StatusItem::menuRequested,
                     [&](std::optional<QPoint> at) { requests.append(at); });
    shown.askForTheMenu(QPoint(1200, 790));
    shown.askForTheMenu(std::nullopt);
    // A request without a position must arrive as nullopt, not as a default point such as (0, 0).
    EXPECT_EQ(requests, (QList<std::optional<QPoint>>{QPoint(1200, 790), std::nullopt}));
}
