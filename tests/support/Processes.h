// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private D-Bus session bus for one test; stopped when destroyed. Its address doubles as
// the name of a test's connection to it.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// A virtual X server (Xvfb) on a free display number; stopped when destroyed.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(const QString &screen = QStringLiteral("1280x800x24"));
    ~VirtualDisplay();
    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// A PulseAudio server of the test's own with one null sink, "fenlo_test"; stopped when
// destroyed. Clients reach it through the address in PULSE_SERVER.
class PulseServer
{
public:
    PulseServer();
    ~PulseServer();
    bool isRunning() const { return m_running; }
    QString address() const
    {
        return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
    }
    // Runs pactl against this server; returns its exit code.
    int pactl(const QStringList &arguments) const;
    // Stops the server and starts a fresh one at the same address.
    bool restart();

private:
    bool start();

    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_running = false;
};

// The environment for a Fenlo child process: its own bus, display, config folder and language.
QProcessEnvironment fenloEnvironment(const QString &busAddress, const QString &display,
                                     const QString &configHome, const QString &language);
