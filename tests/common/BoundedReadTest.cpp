// SPDX-License-Identifier: GPL-3.0-or-later
// The one bounded read every outside file goes through: it counts the bytes it reads, so
// files that lie about their size, never end or never answer give up instead of growing.
#include "common/BoundedRead.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QString fileOf(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, 'x'));
    return path;
}

} // namespace

TEST(BoundedReadTest, RegularFilesUpToTheCap)
{
    QTemporaryDir dir;
    const struct
    {
        qint64 size, cap;
        bool read;
    } cases[] = {
        {0, 0, true},         {0, 10, true},           {1, 0, false},         {100, 100, true},
        {101, 100, false},    {16384, 16384, true},    {16385, 16384, false}, {40000, 39999, false},
        {40000, 40000, true}, {100000, 1 << 20, true},
    };
    for (const auto &c : cases) {
        const QString path = fileOf(dir, QStringLiteral("f%1-%2").arg(c.size).arg(c.cap), c.size);
        const auto bytes = readBounded(path, c.cap);
        EXPECT_EQ(bytes.has_value(), c.read) << c.size << " bytes, cap " << c.cap;
        if (bytes)
            EXPECT_EQ(bytes->size(), c.size);
    }
}

TEST(BoundedReadTest, WhatIsNotAnOrdinaryFileReadsAsAbsent)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = fileOf(dir, "file", 10);

    const struct
    {
        QString path;
        qint64 cap;
    } cases[] = {
        // Claims size 0 but reads 8 bytes for every page of the address space.
        {"/proc/self/pagemap", 4 << 20},
        // Nobody writes: the read must not wait for a writer.
        {fifo, 1 << 20},
        {folder, 1 << 20},
        {"/dev/zero", 1 << 20},
        {dir.filePath("missing"), 1 << 20},
        {QString(), 1 << 20},
        {file, -1},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(readBounded(c.path, c.cap)) << c.path.toStdString();
}

TEST(BoundedReadTest, KernelFilesThatClaimNoSizeStillRead)
{
    ASSERT_EQ(QFileInfo("/proc/self/stat").size(), 0);
    const auto stat = readBounded("/proc/self/stat", 4096);
    ASSERT_TRUE(stat);
    EXPECT_TRUE(stat->startsWith(QByteArray::number(QCoreApplication::applicationPid()) + ' '));
}
