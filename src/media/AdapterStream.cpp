// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/AdapterStream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Runs a child process and turns its standard output into parsed records. The launch gives the
// child the write end of a pipe, and a reader thread waits on the read end and on an eventfd that
// serves only to wake it for shutdown. Records cross to the context's thread as queued calls,
// while the end of the process is reported separately through `ended`, so the two are not ordered
// against each other.
AdapterStream::AdapterStream(QObject *context, Receiver receiver)
    : m_context(context), m_receiver(std::move(receiver))
{
    connect(&m_process, &QProcess::finished, this, &AdapterStream::ended);
}

AdapterStream::~AdapterStream()
{
    // The order matters: the reader is woken and joined before the eventfd is closed, because its
    // poll still uses that descriptor, and before the members it reads are destroyed.
    terminate();
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool AdapterStream::launch(const QString &program, const QStringList &arguments)
{
    // A pipe of our own, so that the output can be read on a plain thread.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const int writeEnd = fds[1];
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.setStandardInputFile(QProcess::nullDevice());
    // This runs in the child after QProcess has set up its own redirections, so it replaces the
    // null device. The copy made by dup2 does not inherit O_CLOEXEC and so survives the exec.
    m_process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    m_process.start(program, arguments);
    // The write end stays open until the child has its copy. Ours is closed afterwards, or the
    // reader would never see the end of the output.
    const bool started = m_process.waitForStarted(5000);
    ::close(writeEnd);
    if (!started) {
        ::close(fds[0]);
        return false;
    }
    // Created before the thread starts, since readLoop copies the descriptor into its poll set.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_reader = std::thread([this, fd = fds[0]] { readLoop(fd); });
    return true;
}

void AdapterStream::terminate()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // waitForFinished can emit `finished` from inside this function, so the connection is cut
    // first.
    disconnect(&m_process, &QProcess::finished, this, &AdapterStream::ended);
    m_process.terminate();
    if (!m_process.waitForFinished(1000))
        m_process.kill();
}

void AdapterStream::readLoop(int fd)
{
    LineBuffer buffer;
    char chunk[64 * 1024];
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, m_wakeFd >= 0 ? 2 : 1, -1) < 0)
            continue;
        // The wake-up is checked before the pipe, so output still waiting does not delay shutdown.
        if (fds[1].revents)
            break;
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count <= 0)
            break; // the adapter closed its output; bytes after the last line feed are dropped
        for (const QByteArray &line : buffer.append(QByteArray(chunk, count))) {
            const StreamParseResult result = parseStreamLine(line);
            // The call holds copies of the receiver and the result, so it does not depend on this
            // stream still existing.
            QMetaObject::invokeMethod(
                m_context, [receiver = m_receiver, result] { receiver(result); },
                Qt::QueuedConnection);
        }
    }
    ::close(fd);
}
