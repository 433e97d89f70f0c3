// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/Timers.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>

class ShellExtension;
class SurfacePointer;

// The pointer in GNOME's Wayland session, where an X11 client sees it only over X11 windows and
// keeps reading the last place it saw it there. Fenlo's Shell extension tells of it while it
// answers: crossings of the watched area as they happen, and the position and buttons asked at
// each heartbeat while they matter (the panel is open). Without the extension the panel's own
// window tells what it sees; since the pointer can leave it without a word, an open panel that
// hears nothing for `quietSeconds` takes the pointer for gone. When the extension has not
// answered `missingSeconds` after start, `missing` is called, so the user can be told.
class ShellPointer : public PointerPort
{
public:
    static constexpr double quietSeconds = 2.0;
    // Longer than the shell takes to load its extensions when Fenlo starts with the session.
    static constexpr double missingSeconds = 5.0;

    ShellPointer(std::shared_ptr<ShellExtension> extension, std::shared_ptr<SurfacePointer> window,
                 std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers,
                 std::function<void()> missing);
    ~ShellPointer() override;

    PointerReading read() const override;
    void watch(const QRectF &area, bool buttonsEverywhere) override;
    // The extension's crossing into the area, or the panel's window seeing the pointer, wakes
    // the heartbeat; so does the extension coming or going.
    bool wakeOnArrival(std::function<void()> arrived) override;
    void cancelWake() override;

private:
    PointerReading readExtension() const;
    PointerReading readWindow() const;
    void expectExtension();
    void arrive();

    std::shared_ptr<ShellExtension> m_extensionOwner;
    ShellExtension &m_extension;
    std::shared_ptr<SurfacePointer> m_window;
    std::shared_ptr<const Clock> m_clock;
    std::shared_ptr<TimerSource> m_timers;
    std::function<void()> m_missing;
    std::function<void()> m_arrived;
    QObject m_context;
    bool m_everywhere = false;

    // As the extension last told.
    bool m_inside = false;
    QPointF m_position;
    bool m_primaryDown = false;
    // The pointer arrived with the button held: the next reading says it was outside with the
    // button down, as a global pointer read a moment earlier would have.
    mutable bool m_arrivingWithButton = false;

    // What the window last told, and when.
    mutable quint64 m_heard = 0;
    mutable double m_heardAt = 0;
};
