#include "app/StatusItem.h"

#include "ui/Symbols.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>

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
    EXPECT_EQ(icon.pixmap(18, 18).toImage().convertToFormat(expected.format()), expected);
}

TEST(StatusItemTest, MenuHoldsSettingsSeparatorAndQuitWithKeyEquivalents)
{
    StatusItem item;
    const QList<QAction *> actions = item.menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Settings\u2026"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Quit Fenlo");
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence("Ctrl+Q"));

    QSignalSpy settings(&item, &StatusItem::settingsRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

TEST(StatusItemTest, KeyEquivalentsWorkWhileTheMenuIsOpen)
{
    StatusItem item;
    QSignalSpy settings(&item, &StatusItem::settingsRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, ",");
    QCoreApplication::sendEvent(item.menu(), &comma);
    EXPECT_EQ(settings.count(), 1);
    QKeyEvent plainQ(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QCoreApplication::sendEvent(item.menu(), &plainQ);
    EXPECT_EQ(quit.count(), 0);
    QKeyEvent controlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, "q");
    QCoreApplication::sendEvent(item.menu(), &controlQ);
    EXPECT_EQ(quit.count(), 1);
}
