// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/run.sh as a user runs it on a machine without a display: from a copy of the scripts,
// on the build that is there. It starts an X server of its own, and ends it when Fenlo ends.
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The processes whose parent is `pid`, by name.
QStringList childrenOf(qint64 pid)
{
    QProcess ps;
    ps.start("ps", {"-o", "comm=", "--ppid", QString::number(pid)});
    ps.waitForFinished(5000);
    return QString::fromLocal8Bit(ps.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

qint64 childPid(qint64 parent, const QString &name)
{
    QProcess pgrep;
    pgrep.start("pgrep", {"-P", QString::number(parent), "-x", name});
    pgrep.waitForFinished(5000);
    return pgrep.readAllStandardOutput().trimmed().toLongLong();
}

} // namespace

TEST(RunScriptEndToEndTest, WithoutADisplayItsOwnServerEndsWithFenlo)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(QDir(scratch.path()).mkpath("scripts") && QDir(scratch.path()).mkpath("home"));
    for (const char *name : {"run.sh", "setup.sh", "packages.txt"})
        ASSERT_TRUE(QFile::copy(QString(FENLO_SOURCE_DIR "/scripts/") + name,
                                scratch.filePath(QString("scripts/") + name)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(name);
    env.insert("FENLO_BUILD_DIR", FENLO_BUILD_DIR);
    env.insert("HOME", scratch.filePath("home"));
    env.insert("XDG_CONFIG_HOME", scratch.filePath("home/.config"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start("bash", {scratch.filePath("scripts/run.sh")});
    ASSERT_TRUE(run.waitForStarted(5000));

    QByteArray said;
    qint64 fenlo = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            said += run.readAll();
            fenlo = childPid(run.processId(), "fenlo");
            return fenlo > 0 && said.contains("started a virtual X server on :");
        },
        60000))
        << said.constData();
    const QStringList started = childrenOf(run.processId());
    EXPECT_TRUE(started.contains("Xvfb")) << started.join(", ").toStdString();
    EXPECT_TRUE(started.contains("xcompmgr")) << started.join(", ").toStdString();
    EXPECT_FALSE(said.contains("-- Configuring")) << "configured again:\n" << said.constData();
    const qint64 server = childPid(run.processId(), "Xvfb");
    const qint64 compositor = childPid(run.processId(), "xcompmgr");
    // Fenlo up and drawing before it is told to go.
    waitUntil([] { return false; }, 1500);

    ::kill(pid_t(fenlo), SIGTERM);
    ASSERT_TRUE(run.waitForFinished(15000)) << "run.sh did not end with Fenlo";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << (said + run.readAll()).constData();
    for (const qint64 pid : {fenlo, server, compositor}) {
        EXPECT_TRUE(waitUntil([pid] { return ::kill(pid_t(pid), 0) != 0; }, 5000))
            << "process " << pid << " is still there";
    }
}
