// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A sway compositor of the test's own on the headless backend, with one output of a known
// logical size at a given scale and no XWayland; stopped when destroyed. A virtual pointer
// device gives its seat a pointer, moved and clicked through sway's IPC or through the device;
// the screen is read with grim.
class HeadlessSway
{
public:
    // `extraConfig` is added to the compositor's configuration, such as a bar of its own.
    HeadlessSway(const QSize &logicalSize, int scale, const QString &extraConfig = QString());
    ~HeadlessSway();

    // For a test program whose own application is the client: starts the compositor (which
    // takes an event loop, before the client's application can be made) and points this process
    // at it, or at the offscreen platform when it cannot start. Call before the application.
    static std::unique_ptr<HeadlessSway> forThisProcess(int argc, char **argv,
                                                        const QSize &logicalSize);

    bool isRunning() const { return m_error.isEmpty(); }
    // Why it did not start; empty while it runs.
    QString error() const { return m_error; }

    // `base` with what a client needs to reach this compositor and no X display.
    QProcessEnvironment clientEnvironment(QProcessEnvironment base) const;

    // Runs a sway command (`swaymsg ARGUMENTS`); true when sway carried it out.
    bool swaymsg(const QStringList &arguments);
    // Where the named output lies in the layout, in logical pixels; empty when it is off or gone.
    QRect outputGeometry(const QString &name) const;

    bool moveCursor(const QPoint &logical);
    // A click at the cursor: button 1 is the primary one, 3 the secondary.
    bool click(int button = 1);
    // The pointer device itself, moved and pressed as a hand would: unlike the cursor
    // commands above, its motion with the button held reaches the client that holds the
    // press, which is how drags begin. Each returns once the compositor has taken it. Points
    // are read against the layout's size at start.
    bool movePointer(const QPoint &logical);
    bool pressPointer();
    bool releasePointer();
    // The area in logical pixels, one image pixel per logical pixel, each taken unblended from
    // the device pixels it covers.
    QImage grab(const QRect &logical) const;
    // The whole output at its own scale, as a person would see it.
    bool screenshot(const QString &path) const;

private:
    bool pointerCommand(const QByteArray &command);
    QProcessEnvironment toolEnvironment() const;

    QTemporaryDir m_dir;
    QProcess m_sway;
    QProcess m_pointer;
    QString m_socket;
    QString m_error;
};
