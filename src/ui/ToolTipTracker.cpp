// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/ToolTipTracker.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSinglePointEvent>

// Combines the target's visible and enabled state, the hover and press flags set from outside, and
// the pointer events of the target's window into one shown flag. Changes to these go through
// reconsider(), which starts the single-shot wait, or stops it and hides the tip; when the wait
// ends, resting() is asked once more. The event filter sits on the window only while the target is
// hovered, and watchWindow() moves it along.
ToolTipTracker::ToolTipTracker(QObject *parent) : QObject(parent)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(700);
    connect(&m_wait, &QTimer::timeout, this, [this] { setShown(resting()); });
}

ToolTipTracker::~ToolTipTracker()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void ToolTipTracker::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    // Otherwise the former target's signals would keep driving this tracker.
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = target;
    if (target) {
        connect(target, &QQuickItem::visibleChanged, this, &ToolTipTracker::reconsider);
        connect(target, &QQuickItem::enabledChanged, this, &ToolTipTracker::reconsider);
        connect(target, &QQuickItem::windowChanged, this, &ToolTipTracker::watchWindow);
        connect(target, &QObject::destroyed, this, [this] {
            m_wait.stop();
            setShown(false);
        });
    }
    emit targetChanged();
    watchWindow();
    reconsider();
}

void ToolTipTracker::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // The target has just seen the pointer come in: that is news enough.
    if (hovered)
        m_pointerAway = false;
    emit hoveredChanged();
    watchWindow();
    reconsider();
}

void ToolTipTracker::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    emit pressedChanged();
    reconsider();
}

void ToolTipTracker::setDelay(int milliseconds)
{
    if (milliseconds == m_wait.interval())
        return;
    // If the wait is running, QTimer starts it over with the new interval.
    m_wait.setInterval(milliseconds);
    emit delayChanged();
}

bool ToolTipTracker::resting() const
{
    return m_target && m_target->isVisible() && m_target->isEnabled() && m_hovered &&
           !m_pressed && !m_pointerAway;
}

void ToolTipTracker::reconsider()
{
    if (!resting()) {
        m_wait.stop();
        // A wait already running is left alone, so further changes while the pointer rests do not
        // put the tip off.
        setShown(false);
    } else if (!m_shown && !m_wait.isActive()) {
        m_wait.start();
    }
}

void ToolTipTracker::watchWindow()
{
    // Without a hovered target this is null, which takes the filter off the former window.
    QQuickWindow *window = m_target && m_hovered ? m_target->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool ToolTipTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_target)
        return false;
    bool away = m_pointerAway;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: {
        // The mouse and wheel events listed here all derive from QSinglePointEvent, so the cast
        // holds. The scene position is mapped to the target's own coordinates before contains() is
        // asked.
        const QPointF position = static_cast<QSinglePointEvent *>(event)->scenePosition();
        away = !m_target->contains(m_target->mapFromScene(position));
        break;
    }
    case QEvent::Leave:
        away = true;
        break;
    default:
        break;
    }
    if (away != m_pointerAway) {
        m_pointerAway = away;
        reconsider();
    }
    // The events are only observed; returning true would keep them from the window.
    return false;
}

void ToolTipTracker::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}
