// SPDX-License-Identifier: GPL-3.0-or-later
// The built program started with no display at all: its options are answered, and a mistake
// in them refused, before Qt looks for a window system.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

TEST(StartWithoutDisplayTest, OptionsAreAnsweredWithoutADisplay)
{
    const struct
    {
        QStringList arguments;
        const char *language;
        int status;
        // Lines the program must print, on standard output for 0 and on standard error else.
        QStringList said;
    } cases[] = {
        {{"--bogus"}, "en", 2, {"Unknown option: bogus", "Try “fenlo --help” for the options."}},
        {{"extra"}, "en", 2, {"Unexpected argument: extra"}},
        {{"--replace", "-x"}, "en", 2, {"Unknown option: x"}},
        // Qt's own option is left for Qt; only Fenlo's mistake is named.
        {{"-display", ":99", "--bogus"}, "en", 2, {"Unknown option: bogus"}},
        {{"--bogus"}, "es", 2, {"Opción desconocida: bogus"}},
        {{"--help"}, "en", 0, {"Usage: fenlo [options]"}},
        {{"--bogus", "--version"}, "en", 0, {"fenlo " FENLO_VERSION}},
    };
    for (const auto &c : cases) {
        const std::string given = c.arguments.join(' ').toStdString() + " (" + c.language + ")";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                 "LC_ALL", "LC_MESSAGES"})
            environment.remove(name);
        environment.insert("LANGUAGE", c.language);
        environment.insert("LANG", "C.UTF-8");
        QProcess fenlo;
        fenlo.setProcessEnvironment(environment);
        fenlo.start(FENLO_BINARY, c.arguments);
        ASSERT_TRUE(fenlo.waitForFinished(30000)) << given;
        const QString out = QString::fromUtf8(fenlo.readAllStandardOutput());
        const QString err = QString::fromUtf8(fenlo.readAllStandardError());
        EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit) << given << "\n" << err.toStdString();
        EXPECT_EQ(fenlo.exitCode(), c.status) << given << "\n" << err.toStdString();
        const QStringList lines = (c.status == 0 ? out : err).split('\n');
        for (const QString &line : c.said)
            EXPECT_TRUE(lines.contains(line)) << given << ": no \"" << line.toStdString()
                                              << "\" in\n" << (out + err).toStdString();
        // A refusal prints nothing but itself; Qt never got as far as the platform plugin.
        if (c.status != 0) {
            EXPECT_TRUE(out.isEmpty()) << given;
            EXPECT_FALSE(err.contains("platform plugin")) << given;
        }
    }
}
