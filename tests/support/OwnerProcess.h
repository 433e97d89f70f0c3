// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/Wait.h"

#include <QProcess>
#include <QProcessEnvironment>

// A program that owns the clipboard until the test ends it. It prints "ready" once it does;
// `input`, when given, is written to it and its input closed.
class OwnerProcess
{
public:
    OwnerProcess(const QString &program, const QStringList &arguments,
                 const QByteArray &input = {},
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        if (!input.isNull()) {
            m_process.write(input);
            m_process.closeWriteChannel();
        }
    }
    ~OwnerProcess()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool hasExited() const { return m_process.state() == QProcess::NotRunning; }
    bool waitForReady()
    {
        return waitUntil([&] { return output().contains("ready\n"); }, 10000);
    }
    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};
