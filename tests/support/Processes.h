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

// The environment for a Fenlo child process: its own bus, display, config folder and language.
QProcessEnvironment fenloEnvironment(const QString &busAddress, const QString &display,
                                     const QString &configHome, const QString &language);
