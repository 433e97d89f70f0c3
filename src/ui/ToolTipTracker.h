// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

// When a tooltip shows: once the pointer has rested on its target for `delay`, and no longer
// than the pointer stays there, whatever the wait's state. The target's hover flag alone can
// lag behind the pointer, so while it is up the window's own pointer events are looked at too:
// one that lands outside the target, or the pointer leaving the window, hides the tip.
class ToolTipTracker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The item the pointer rests on, a mouse area as a rule.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    // The target's own word that the pointer is on it.
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    // A press hides the tip and it stays hidden until the button is let go.
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY pressedChanged)
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit ToolTipTracker(QObject *parent = nullptr);
    ~ToolTipTracker() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    bool pressed() const { return m_pressed; }
    void setPressed(bool pressed);
    int delay() const { return m_wait.interval(); }
    void setDelay(int milliseconds);
    bool shown() const { return m_shown; }

signals:
    void targetChanged();
    void hoveredChanged();
    void pressedChanged();
    void delayChanged();
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pointer is on a target that can be used, as far as anything tells.
    bool resting() const;
    // Starts or stops the wait, or hides the tip, after any change.
    void reconsider();
    // Looks at the target's window's events only while the target says it is hovered.
    void watchWindow();
    void setShown(bool shown);

    QPointer<QQuickItem> m_target;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowChange;
    bool m_hovered = false;
    bool m_pressed = false;
    // The window's latest pointer event was outside the target, or the pointer left it.
    bool m_pointerAway = false;
    bool m_shown = false;
    QTimer m_wait;
};
