// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/MenuModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Drives the menu by keys and by row number over one fixed menu whose row 2 is a separator, which
// leaves 0, 1 and 3 as the rows a highlight can rest on. The helper hands out a raw pointer that
// each test must take into a unique_ptr, and each test calls popup() before its first key.
MenuModel *threeEntries()
{
    auto *menu = new MenuModel;
    menu->setEntries({{"Open", {}}, {"Show", {}}, {{}, {}, true}, {"Remove", QKeySequence("Ctrl+R")}});
    return menu;
}

} // namespace

TEST(MenuModelTest, ArrowsWrapAndSkipSeparators)
{
    std::unique_ptr<MenuModel> menu(threeEntries());
    menu->popup();
    // The steps share one open menu, so each expected row depends on the step before: from 3, Up
    // passes the separator at 2 and lands on 1.
    const struct
    {
        int key;
        int current;
    } steps[] = {
        {Qt::Key_Up, 3},   // from nothing, up starts at the bottom
        {Qt::Key_Up, 1},   // over the separator
        {Qt::Key_Up, 0},
        {Qt::Key_Up, 3},   // wraps
        {Qt::Key_Down, 0}, // wraps back
        {Qt::Key_Down, 1},
        {Qt::Key_Down, 3},
    };
    for (const auto &step : steps) {
        EXPECT_TRUE(menu->pressKey(step.key, Qt::NoModifier));
        EXPECT_EQ(menu->current(), step.current);
    }
    menu->close();
    menu->popup();
    EXPECT_TRUE(menu->pressKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(menu->current(), 0) << "from nothing, down starts at the top";
}

TEST(MenuModelTest, ReturnChoosesTheHighlightAndEscapeChoosesNothing)
{
    std::unique_ptr<MenuModel> menu(threeEntries());
    QSignalSpy triggered(menu.get(), &MenuModel::triggered);
    menu->popup();
    EXPECT_TRUE(menu->pressKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_TRUE(menu->isOpen()) << "Return with nothing highlighted";
    // From no highlight, two Downs go to row 0 and then row 1, the index that triggered must
    // carry.
    menu->pressKey(Qt::Key_Down, Qt::NoModifier);
    menu->pressKey(Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(menu->pressKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(menu->isOpen());
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered.at(0).at(0).toInt(), 1);

    menu->popup();
    EXPECT_EQ(menu->current(), -1) << "a menu opens with nothing highlighted";
    EXPECT_TRUE(menu->pressKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(menu->isOpen());
    // Still the one signal from Return, so Escape closed the menu without choosing.
    EXPECT_EQ(triggered.count(), 1);

    // Separators and rows that do not exist choose nothing.
    for (int row : {2, -1, 4, 99})
        menu->activate(row);
    menu->setCurrent(2);
    EXPECT_EQ(menu->current(), -1);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menu->pressKey(Qt::Key_A, Qt::NoModifier));
}
