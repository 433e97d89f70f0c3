// SPDX-License-Identifier: GPL-3.0-or-later
// The open-at-login entry for programs installed under hostile paths: each one is either
// written so that the desktop's own tools start exactly that program, or refused and shown
// as not registered.
#include "platform/linux/Autostart.h"
#include "platform/linux/DesktopEntry.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program that writes the path it was started as into $FENLO_STARTED_AS.
bool installProgram(const QByteArray &folder, const QByteArray &program)
{
    if (::mkdir(folder.constData(), 0700) != 0)
        return false;
    const int fd = ::open(program.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0700);
    if (fd < 0)
        return false;
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$0\" > \"$FENLO_STARTED_AS\"\n";
    const bool written = ::write(fd, script.constData(), script.size()) == script.size();
    ::close(fd);
    return written;
}

// How GLib, as GNOME's session and many launchers do, reads and starts the entry: the
// path the program was started as, or absent when GLib refuses the entry.
std::optional<QByteArray> startWithGLib(const QString &entry, const QString &startedAs)
{
    GDesktopAppInfo *info =
        g_desktop_app_info_new_from_filename(QFile::encodeName(entry).constData());
    if (!info)
        return std::nullopt;
    GAppLaunchContext *context = g_app_launch_context_new();
    g_app_launch_context_setenv(context, "FENLO_STARTED_AS",
                                QFile::encodeName(startedAs).constData());
    const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, context, nullptr);
    g_object_unref(context);
    g_object_unref(info);
    if (!launched || !waitUntil([&] { return QFileInfo(startedAs).size() > 0; }, 10000))
        return std::nullopt;
    QFile file(startedAs);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

TEST(AutostartTest, HostilePathsStartExactlyThatProgramOrAreRefused)
{
    // GLib tells the session bus of each launch; without one it would try to start one.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fenlo-test-bus");
    QTemporaryDir dir;
    const struct
    {
        QByteArray folder;
        bool written;
    } cases[] = {
        {"plain", true},
        {"with space", true},
        {"quote\"d", true},
        {"single'quote", true},
        {"back\\slash", true},
        {"dollar$HOME", true},
        {"back`tick`", true},
        {"50%off", true},
        {"%f %u %%", true},
        {"\\\\\"$`%\\", true},
        {"semi;colon <>|&*?#()~=[]", true},
        {"ünïcødé ✓", true},
        {"new\nline", false},
        {"tab\there", false},
        {"carriage\rreturn", false},
        {"delete\x7f", false},
        {"not\xff\xfeutf8", false},
        {"overlong\xc0\xaf", false},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString here = dir.filePath(QString::number(++index));
        ASSERT_TRUE(QDir().mkpath(here));
        const QByteArray folder = QFile::encodeName(here) + '/' + c.folder;
        const QByteArray program = folder + "/fenlo";
        ASSERT_TRUE(installProgram(folder, program));
        // Qt cannot name a folder that is not UTF-8, so the temporary folder could not remove it.
        const auto removeProgram = qScopeGuard([&] {
            ::unlink(program.constData());
            ::rmdir(folder.constData());
        });
        const QString entry = here + "/autostart/fenlo.desktop";
        const auto login = createAutostartLoginItem(program, entry);

        login->setRegistered(true);
        EXPECT_EQ(login->isRegistered(), c.written);
        EXPECT_EQ(QFile::exists(entry), c.written);
        if (!c.written)
            continue;

        QProcess validate;
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

        EXPECT_EQ(startWithGLib(entry, here + "/started-as"), program);
        // Once the program is gone the session passes the entry over.
        ASSERT_EQ(::unlink(program.constData()), 0);
        GDesktopAppInfo *orphan =
            g_desktop_app_info_new_from_filename(QFile::encodeName(entry).constData());
        EXPECT_EQ(orphan, nullptr);
        if (orphan)
            g_object_unref(orphan);

        login->setRegistered(false);
        EXPECT_FALSE(login->isRegistered());
        EXPECT_FALSE(QFile::exists(entry));
    }
}

TEST(AutostartTest, EntryNamesTheProgramItTries)
{
    for (const QByteArray program :
         {QByteArray("/usr/bin/fenlo"), QByteArray("/opt/a b/50%\\x/fenlo"), QByteArray("/ü/fenlo")}) {
        const QHash<QString, QString> values = DesktopEntry::parse(*Autostart::entry(program));
        EXPECT_EQ(values.value("TryExec"), QString::fromUtf8(program)) << program.toStdString();
    }
}

TEST(AutostartTest, ReadingBackTheEntry)
{
    const QByteArray program = "/opt/fenlo 2/bin/fenlo";
    const QByteArray entry = *Autostart::entry(program);
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool registered;
    } cases[] = {
        {"as written", entry, true},
        {"as written before it carried TryExec",
         "[Desktop Entry]\nType=Application\nName=Fenlo\nExec=\"/opt/fenlo 2/bin/fenlo\"\n"
         "Terminal=false\nX-GNOME-Autostart-enabled=true\n",
         true},
        {"switched off", entry + "Hidden=true\n", false},
        {"switched off for GNOME", entry + "X-GNOME-Autostart-enabled=false\n", false},
        {"another program", *Autostart::entry("/usr/bin/fenlo"), false},
        {"the Exec in another group",
         "[Desktop Entry]\nType=Application\n[Desktop Action x]\nExec=\"/opt/fenlo 2/bin/fenlo\"\n",
         false},
        {"the Exec in a long comment's tail",
         "[Desktop Entry]\nComment=" + QByteArray(4087, 'x') + "Exec=\"/opt/fenlo 2/bin/fenlo\"\n",
         false},
        {"unquoted", "[Desktop Entry]\nExec=/opt/fenlo 2/bin/fenlo\n", false},
        {"empty", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Autostart::startsProgram(c.bytes, program), c.registered) << c.what;
}
