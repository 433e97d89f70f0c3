// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/HelperProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Lays out `files` (paths under a pretend prefix, "+x" for executable ones) and returns what
// the program in <prefix>/bin finds.
QString found(const QStringList &files, const QString &name = "fenlo-helper")
{
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath("bin");
    for (QString file : files) {
        const bool executable = file.endsWith("+x");
        // The marker is cut off before the name becomes a path: "bin/fenlo-helper+x" is created as
        // bin/fenlo-helper, and other names lose 0 characters.
        file.chop(executable ? 2 : 0);
        const QString path = prefix.filePath(file);
        // A trailing slash puts a folder where the helper would be, so nothing is written there.
        if (file.endsWith('/')) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("#!/bin/sh\n");
        out.close();
        // QFile creates files without an execute bit, so a name without the marker stays a file
        // that cannot be run.
        if (executable)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
    }
    const QString located = locateHelper(name, prefix.filePath("bin"));
    // Report the place relative to the prefix, which ends with this function.
    return located.isEmpty() ? QString()
                             : QDir(QFileInfo(prefix.path()).canonicalFilePath())
                                   .relativeFilePath(located);
}

} // namespace

// The cases pin the order bin/, lib/fenlo/, libexec/fenlo/, passing over a folder or a file that
// is not executable. Where two runnable helpers compete, the one that must lose is created first,
// so creation order cannot explain the result.
TEST(HelperProgramTest, FoundBesideTheProgramOrWhereItIsInstalled)
{
    const struct
    {
        const char *layout;
        QStringList files;
        // Empty when nothing may be found; Qt compares the null string from found() equal to it.
        QString expected;
    } cases[] = {
        {"a build tree", {"bin/fenlo-helper+x"}, "bin/fenlo-helper"},
        {"installed", {"lib/fenlo/fenlo-helper+x"}, "lib/fenlo/fenlo-helper"},
        {"installed in libexec", {"libexec/fenlo/fenlo-helper+x"}, "libexec/fenlo/fenlo-helper"},
        {"beside wins", {"lib/fenlo/fenlo-helper+x", "bin/fenlo-helper+x"}, "bin/fenlo-helper"},
        {"lib before libexec",
         {"libexec/fenlo/fenlo-helper+x", "lib/fenlo/fenlo-helper+x"},
         "lib/fenlo/fenlo-helper"},
        {"not executable", {"bin/fenlo-helper", "lib/fenlo/fenlo-helper"}, ""},
        {"not executable beside", {"bin/fenlo-helper", "lib/fenlo/fenlo-helper+x"},
         "lib/fenlo/fenlo-helper"},
        {"a folder of that name", {"bin/fenlo-helper/", "lib/fenlo/fenlo-helper/"}, ""},
        {"another helper only", {"lib/fenlo/fenlo-other+x"}, ""},
        {"nothing", {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(c.files), c.expected) << c.layout;
}

// Joined to bin/, "../bin/fenlo-helper" would reach the runnable helper laid out here, and an
// absolute name would leave the prefix altogether, so the name itself has to be refused.
TEST(HelperProgramTest, NamesThatArePathsFindNothing)
{
    for (const QString name : {"", "../bin/fenlo-helper", "fenlo/fenlo-helper", "/bin/sh"})
        EXPECT_EQ(found({"bin/fenlo-helper+x", "lib/fenlo/fenlo-helper+x"}, name), "")
            << name.toStdString();
}
