// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the harnesses: a Qt application object, a scratch folder, and a check that aborts
// (so that libFuzzer keeps the input) when a property of the code under test does not hold.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Some readers ask the application for its name, path or translations.
inline void startApplication()
{
    static int argc = 1;
    static char name[] = "fenlo-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// A folder that lives as long as the process; files made in it are rewritten every run.
inline const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fenlo-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir;
}

// Lets a short input stand for a long one, so that a harness reaches the sizes its reader
// accepts. The marker "\0R" starts a run: three bytes of count (big-endian), then the bytes up
// to the next marker, repeated that many times. Bytes before the first marker are taken as they
// are, so an input without one is itself. The result stops at `cap` bytes.
inline QByteArray expand(const uint8_t *data, size_t size, qsizetype cap)
{
    static constexpr uint8_t marker[] = {0, 'R'};
    const uint8_t *const end = data + size;
    const auto nextMarker = [end](const uint8_t *from) {
        return std::search(from, end, std::begin(marker), std::end(marker));
    };
    QByteArray out;
    const auto take = [&](const uint8_t *from, const uint8_t *to, quint32 times) {
        const qsizetype unit = to - from;
        for (quint32 i = 0; i < times && unit > 0 && out.size() < cap; ++i)
            out.append(reinterpret_cast<const char *>(from), std::min(unit, cap - out.size()));
    };
    const uint8_t *run = nextMarker(data);
    take(data, run, 1);
    while (run != end && end - run >= 5) {
        const quint32 times = quint32(run[2]) << 16 | quint32(run[3]) << 8 | run[4];
        const uint8_t *const unit = run + 5;
        run = nextMarker(unit);
        take(unit, run, times);
    }
    return out;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
}

} // namespace fuzz
