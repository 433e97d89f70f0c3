// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads a whole regular file of at most `maxBytes`, counting the bytes actually read: a file's
// claimed size means nothing for /proc and sysfs files, and a FIFO or device could block or
// never end. Absent when the file cannot be opened, is not a regular file, or holds more.
inline std::optional<QByteArray> readBounded(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || maxBytes < 0)
        return std::nullopt;
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status{};
    std::optional<QByteArray> result;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        QByteArray bytes;
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            if (got == 0) {
                result = bytes;
                break;
            }
            if (bytes.size() + got > maxBytes)
                break;
            bytes.append(chunk, got);
        }
    }
    ::close(fd);
    return result;
}
