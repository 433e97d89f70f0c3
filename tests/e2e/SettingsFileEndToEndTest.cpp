// SPDX-License-Identifier: GPL-3.0-or-later
// The real fenlo started on settings files that once kept it from ever starting or held it at
// hundreds of megabytes: a value nested 40,000 lists deep, and a 100 MB file.
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class SettingsFileEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isRunning());
        ASSERT_TRUE(bus.isRunning());
        env = fenloEnvironment(bus.address(), display.display(), config.path(), "en");
        QDir(config.path()).mkpath("fenlo");
    }

    void TearDown() override
    {
        fenlo.terminate();
        fenlo.waitForFinished(3000);
    }

    QString storePath() const { return config.filePath("fenlo/fenlo.ini"); }

    void writeStore(const QByteArray &bytes) const
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // True once the panel's window is up; false if fenlo ended first or never showed it.
    bool startFenlo()
    {
        fenlo.setProcessEnvironment(env);
        fenlo.start(FENLO_BINARY, {});
        const auto shownOrEnded = [&] {
            stderrText += fenlo.readAllStandardError();
            if (fenlo.state() == QProcess::NotRunning)
                return true;
            QProcess search;
            search.setProcessEnvironment(env);
            search.start("xdotool", {"search", "--name", "^Fenlo$"});
            search.waitForFinished(3000);
            return !search.readAllStandardOutput().trimmed().isEmpty();
        };
        return waitUntil(shownOrEnded, 15000) && fenlo.state() == QProcess::Running;
    }

    // The largest the process has been resident, in kB.
    qint64 peakResidentKb() const
    {
        QFile status(QString("/proc/%1/status").arg(fenlo.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    // The file as another process reads it now, through Qt's own INI format.
    QVariant stored(const QString &key)
    {
        const QString copy = config.filePath(QString("copy-%1.ini").arg(++copies));
        QFile::remove(copy);
        QFile::copy(storePath(), copy);
        return QSettings(copy, QSettings::IniFormat).value(key);
    }

    VirtualDisplay display;
    PrivateBus bus;
    QTemporaryDir config;
    QProcessEnvironment env;
    QProcess fenlo;
    QByteArray stderrText;
    int copies = 0;
};

} // namespace

TEST_F(SettingsFileEndToEndTest, ValueNestedFortyThousandDeepIsDroppedAndFenloStarts)
{
    QByteArray deep = "@Variant(";
    for (int level = 0; level < 40000; ++level)
        deep += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    deep += "\\0\\0\\0\\n\\0\\0\\0\\0)";
    writeStore("[General]\n"
               "fenlo.haptics=false\n"
               "fenlo.hiddenTabs=monitor\n"
               "fenlo.note=Buy milk\n"
               "fenlo.deep=" +
               deep +
               "\n"
               "other.deep=" +
               deep + "\n");

    ASSERT_TRUE(startFenlo()) << "fenlo ended with status " << fenlo.exitCode() << ": "
                              << stderrText.constData();
    // The tray writes its list at start: the file then holds Fenlo's keys alone, which Qt's
    // own INI reader takes without trouble.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(storePath()).size() < 1000; }, 5000));
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(fenlo.state(), QProcess::Running);
    EXPECT_EQ(stored("fenlo.haptics"), "false");
    EXPECT_EQ(stored("fenlo.hiddenTabs"), "monitor");
    EXPECT_EQ(stored("fenlo.note"), "Buy milk");
    EXPECT_FALSE(stored("fenlo.deep").isValid());
    EXPECT_FALSE(stored("other.deep").isValid());
}

TEST_F(SettingsFileEndToEndTest, HundredMegabyteFileIsSetAsideAndSaidOnce)
{
    writeStore("[General]\nfenlo.haptics=false\nfenlo.note=in the big file\n");
    ASSERT_TRUE(QFile::resize(storePath(), 100'000'000));

    ASSERT_TRUE(startFenlo()) << "fenlo ended with status " << fenlo.exitCode() << ": "
                              << stderrText.constData();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(storePath()).size() > 0; }, 5000));
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(fenlo.state(), QProcess::Running);
    stderrText += fenlo.readAllStandardError();

    const QString backup = storePath() + ".damaged";
    const QByteArray notice =
        QString("fenlo: the settings file %1 is larger than 16 MiB; it is kept "
                "as %2 and Fenlo starts with its default settings.\n")
            .arg(storePath(), backup)
            .toUtf8();
    EXPECT_EQ(stderrText.count(notice), 1) << stderrText.constData();
    EXPECT_EQ(QFileInfo(backup).size(), 100'000'000);
    // A fresh store: the tray's empty list, and nothing of the big file.
    EXPECT_LT(QFileInfo(storePath()).size(), 100);
    EXPECT_FALSE(stored("fenlo.haptics").isValid());
    EXPECT_FALSE(stored("fenlo.note").isValid());
    // The file was never taken in whole: reading it all once held 256 MB.
    const qint64 peak = peakResidentKb();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 120'000) << "fenlo was resident at " << peak << " kB";
    std::printf("peak resident %lld kB\n", peak);
}
