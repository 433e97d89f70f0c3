// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/ToolTipTracker.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

// The bubble as the views use it: it waits for the pointer to rest, and goes as soon as the
// pointer leaves or presses, whatever its wait was doing.
TEST(ToolTipTrackerTest, TheBubbleShowsWhileThePointerRestsOnItsTarget)
{
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Fenlo
Item {
    width: 200
    height: 100
    MouseArea { id: area; objectName: "area"; x: 10; y: 10; width: 40; height: 20; hoverEnabled: true }
    ToolTipBubble { objectName: "bubble"; target: area; text: "Help"; y: 40 }
}
)",
                      QUrl());
    QQuickWindow window;
    window.resize(200, 100);
    std::unique_ptr<QObject> object(component.create());
    auto *root = qobject_cast<QQuickItem *>(object.get());
    ASSERT_NE(root, nullptr) << qPrintable(component.errorString());
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *bubble = root->findChild<QQuickItem *>("bubble");
    ASSERT_NE(bubble, nullptr);
    const QPoint on(20, 20);
    const QPoint off(150, 80);

    QTest::mouseMove(&window, on);
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_TRUE(waitUntil([&] { return bubble->isVisible(); }));
    QTest::mouseMove(&window, off);
    EXPECT_FALSE(bubble->isVisible());

    // Gone before the wait was over: nothing shows when it would have been.
    QTest::mouseMove(&window, on);
    QTest::qWait(300);
    QTest::mouseMove(&window, off);
    QTest::qWait(1000);
    EXPECT_FALSE(bubble->isVisible());

    // A press hides it, and it waits again once the button is let go.
    QTest::mouseMove(&window, on);
    ASSERT_TRUE(waitUntil([&] { return bubble->isVisible(); }));
    QTest::mousePress(&window, Qt::LeftButton, {}, on);
    EXPECT_FALSE(bubble->isVisible());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, on);
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_TRUE(waitUntil([&] { return bubble->isVisible(); }));
}

// The target's hover flag may lag behind the pointer; the window's own pointer events still
// hide the tip as soon as the pointer is elsewhere, and only its return brings it back.
TEST(ToolTipTrackerTest, HidesWhenThePointerIsElsewhereEvenIfTheTargetStillSaysHovered)
{
    QQuickWindow window;
    window.resize(200, 100);
    QQuickItem target;
    target.setParentItem(window.contentItem());
    target.setPosition({10, 10});
    target.setSize({40, 20});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ToolTipTracker tracker;
    tracker.setDelay(50);
    tracker.setTarget(&target);
    const QPoint on(20, 20);
    const QPointF off(150, 80);
    const auto shown = [&] { return tracker.shown(); };

    QTest::mouseMove(&window, on);
    tracker.setHovered(true);
    ASSERT_TRUE(waitUntil(shown));

    // Each return lands on a new spot: a move to where the pointer already is counts for none.
    QPoint back = on;
    const auto elsewhere = [&](const std::function<void()> &event) {
        event();
        EXPECT_FALSE(tracker.shown());
        QTest::qWait(150);
        EXPECT_FALSE(tracker.shown()) << "the wait brought it back";
        back += QPoint(2, 0);
        QTest::mouseMove(&window, back);
        EXPECT_TRUE(waitUntil(shown));
    };
    elsewhere([&] { QTest::mouseMove(&window, off.toPoint()); });
    elsewhere([&] {
        QWheelEvent wheel(off, window.mapToGlobal(off), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
    });
    elsewhere([&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&window, &leave);
    });
    elsewhere([&] { QTest::mouseClick(&window, Qt::LeftButton, {}, off.toPoint()); });

    // A target that goes out of sight or out of use takes its tip along.
    target.setVisible(false);
    EXPECT_FALSE(tracker.shown());
    target.setVisible(true);
    ASSERT_TRUE(waitUntil(shown));
    target.setEnabled(false);
    EXPECT_FALSE(tracker.shown());
    target.setEnabled(true);
    ASSERT_TRUE(waitUntil(shown));
    tracker.setHovered(false);
    EXPECT_FALSE(tracker.shown());
}
