// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "media/StreamRecord.h"

#include <QObject>
#include <QProcess>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The media adapter running as a child process. Its output is read, cut into lines and parsed
// on a thread of its own; each parsed record reaches the receiver on the main thread, one call
// per line, in order.
class AdapterStream : public QObject
{
    Q_OBJECT

public:
    using Receiver = std::function<void(const StreamParseResult &)>;

    // `context` guards the receiver: records that arrive after it is gone are dropped.
    AdapterStream(QObject *context, Receiver receiver);
    ~AdapterStream() override;

    // Starts the program; false when it could not be started.
    bool launch(const QString &program, const QStringList &arguments);
    // Ends the child without reporting it as having ended.
    void terminate();

signals:
    // The child ended, whatever the reason.
    void ended();

private:
    void readLoop(int fd);

    QObject *m_context;
    Receiver m_receiver;
    QProcess m_process;
    std::thread m_reader;
    int m_wakeFd = -1;
};
