#pragma once

// Shared by the harnesses: a Qt application object, a scratch folder, and a check that aborts
// (so that libFuzzer keeps the input) when a property of the code under test does not hold.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
}

} // namespace fuzz
