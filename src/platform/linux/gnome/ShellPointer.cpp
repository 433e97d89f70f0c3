// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/gnome/ShellPointer.h"

#include "platform/linux/SurfacePointer.h"
#include "platform/linux/gnome/ShellExtension.h"

ShellPointer::ShellPointer(std::shared_ptr<ShellExtension> extension,
                           std::shared_ptr<SurfacePointer> window,
                           std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers,
                           std::function<void()> missing)
    : m_extensionOwner(std::move(extension)), m_extension(*m_extensionOwner),
      m_window(std::move(window)), m_clock(std::move(clock)), m_timers(std::move(timers)),
      m_missing(std::move(missing)), m_heardAt(m_clock->now())
{
    QObject::connect(&m_extension, &ShellExtension::areaCrossed, &m_context,
                     [this](bool inside, const ShellPointerState &pointer) {
                         m_arrivingWithButton = inside && !m_inside && pointer.primaryDown;
                         m_inside = inside;
                         m_position = pointer.position;
                         m_primaryDown = pointer.primaryDown;
                         if (inside)
                             arrive();
                     });
    QObject::connect(&m_extension, &ShellExtension::pointerAnswered, &m_context,
                     [this](const ShellPointerState &pointer) {
                         m_position = pointer.position;
                         m_primaryDown = pointer.primaryDown;
                     });
    QObject::connect(&m_extension, &ShellExtension::availableChanged, &m_context,
                     [this](bool available) {
                         // Gone after it answered is the screen locking or the user's own
                         // doing: nothing to tell.
                         if (!available)
                             m_inside = false;
                         arrive();
                         // What the window heard before counts from now on.
                         m_heard = m_window->events();
                         m_heardAt = m_clock->now();
                     });
    if (!m_extension.isAvailable())
        expectExtension();
}

ShellPointer::~ShellPointer() = default;

bool ShellPointer::wakeOnArrival(std::function<void()> arrived)
{
    m_arrived = arrived;
    m_window->onArrival(std::move(arrived));
    return true;
}

void ShellPointer::cancelWake()
{
    m_arrived = nullptr;
    m_window->onArrival(nullptr);
}

void ShellPointer::arrive()
{
    if (!m_arrived)
        return;
    const std::function<void()> arrived = std::move(m_arrived);
    cancelWake();
    arrived();
}

void ShellPointer::expectExtension()
{
    if (!m_missing)
        return;
    m_timers->after(missingSeconds, &m_context, [this] {
        if (m_extension.isAvailable() || !m_missing)
            return;
        // Once: the user knows, and a hint at every change would nag.
        const std::function<void()> missing = std::move(m_missing);
        m_missing = nullptr;
        missing();
    });
}

void ShellPointer::watch(const QRectF &area, bool buttonsEverywhere)
{
    if (buttonsEverywhere != m_everywhere)
        m_heardAt = m_clock->now();
    m_everywhere = buttonsEverywhere;
    m_extension.watchArea(area.toAlignedRect());
}

PointerReading ShellPointer::read() const
{
    return m_extension.isAvailable() ? readExtension() : readWindow();
}

PointerReading ShellPointer::readExtension() const
{
    if (m_arrivingWithButton) {
        m_arrivingWithButton = false;
        return {SurfacePointer::farOutside, true};
    }
    if (m_everywhere) {
        // Asked now, read at the next heartbeat: the open panel closes a tick later at most.
        m_extension.askPointer();
        return {m_position, m_primaryDown};
    }
    if (!m_inside)
        return {SurfacePointer::farOutside, false};
    return {m_position, m_primaryDown};
}

PointerReading ShellPointer::readWindow() const
{
    const double now = m_clock->now();
    if (m_window->events() != m_heard) {
        m_heard = m_window->events();
        m_heardAt = now;
    } else if (m_everywhere && now - m_heardAt >= quietSeconds) {
        m_window->left();
        m_heard = m_window->events();
    }
    return m_window->read();
}
