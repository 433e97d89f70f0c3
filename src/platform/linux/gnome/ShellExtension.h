// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QDBusMessage;
class QDBusPendingCallWatcher;

// One normal window as GNOME Shell tells of it.
struct ShellWindow
{
    quint64 id = 0;
    // The desktop entry's id without ".desktop", else the window's own application id or
    // class; may be empty.
    QString appId;
    QString title;
    // 0 where the shell does not know it.
    qint32 pid = 0;
    bool fullscreen = false;
    bool focused = false;

    bool operator==(const ShellWindow &) const = default;
};

// Where the pointer is, as the shell tells.
struct ShellPointerState
{
    QPoint position;
    bool primaryDown = false;

    bool operator==(const ShellPointerState &) const = default;
};

// Fenlo's side of its GNOME Shell extension (org.fenlo.Shell): what Wayland keeps from other
// programs, the pointer over every window and the window list, asked of the shell itself.
// Everything is asynchronous, so a busy shell never holds up the panel. The extension counts
// as there only while the shell's own connection owns the name and it has let Fenlo in; a
// program that takes the name first is never listened to.
class ShellExtension : public QObject
{
    Q_OBJECT

public:
    static constexpr auto service = "org.fenlo.Shell";
    static constexpr auto path = "/org/fenlo/Shell";
    static constexpr auto interface = "org.fenlo.Shell";
    static constexpr auto shellService = "org.gnome.Shell";
    // What Fenlo takes from the shell at most; a desktop has far fewer windows.
    static constexpr int maxWindows = 4096;
    static constexpr int maxTextLength = 1024;

    explicit ShellExtension(const QDBusConnection &bus, QObject *parent = nullptr);
    ~ShellExtension() override;

    // Whether the extension answers Fenlo now.
    bool isAvailable() const { return m_available; }

    // The area to tell of the pointer's crossings; sent again whenever the extension returns.
    void watchArea(const QRect &area);
    // Asks where the pointer is; the answer comes as pointerAnswered. One question at a time.
    void askPointer();
    // The windows as last told; kept up to date while the extension is there.
    const QList<ShellWindow> &windows() const { return m_windows; }
    void closeWindows(qint32 pid);
    // Remembered, and sent again whenever the extension returns.
    void setClockAside(bool aside);

signals:
    void availableChanged(bool available);
    // The pointer crossed the watched area's edge, or this is where it was when the area was
    // set.
    void areaCrossed(bool inside, const ShellPointerState &pointer);
    void pointerAnswered(const ShellPointerState &pointer);
    void windowsChanged();

private slots:
    void onAreaCrossed(const QDBusMessage &message);
    void onWindowsChanged(const QDBusMessage &message);

private:
    void checkOwners();
    void ownersAnswered(const QString &extensionOwner, const QString &shellOwner);
    void setAvailable(bool available);
    void sendWatch();
    void askWindows();
    void sendClock();
    QDBusMessage call(const QString &method) const;
    // Sends `message` to the extension; `answered` gets the reply unless the owner changed
    // meanwhile. An error reply that refuses Fenlo makes the extension count as gone.
    void send(const QDBusMessage &message, std::function<void(const QDBusMessage &)> answered);

    QDBusConnection m_bus;
    // The shell's unique name while it owns org.fenlo.Shell; every call goes there, never to
    // whoever holds the name next.
    QString m_owner;
    bool m_available = false;
    bool m_checking = false;
    bool m_checkAgain = false;
    QRect m_area;
    bool m_asking = false;
    bool m_askingWindows = false;
    bool m_windowsStale = false;
    // A shell that did not answer the first question is asked again, once, a while later.
    bool m_retried = false;
    bool m_watchRetried = false;
    QList<ShellWindow> m_windows;
    bool m_clockAside = false;
    bool m_clockSet = false;
};
