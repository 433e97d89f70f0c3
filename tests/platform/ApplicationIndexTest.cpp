// SPDX-License-Identifier: GPL-3.0-or-later
// Which desktop entry a window's class, instance or program finds, across the folders in their
// order, and what it tells of the application.
#include "platform/linux/ApplicationIndex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <ostream>

// Checks that ApplicationIndex finds the right desktop entry for a window and reports its name,
// icon and program. The fixture writes small entry files into two temporary folders, home before
// share, and builds an index over them; the index finds nothing until refresh reads the folders,
// and find and program then answer from what was read. ScopedVariable serves the last test, which
// points the XDG variables at a temporary folder, and PrintTo lets a failed comparison show the
// name and icon.
void PrintTo(const ApplicationIndex::Application &application, std::ostream *out)
{
    *out << "{\"" << application.name.toStdString() << "\", \""
         << application.icon.toStdString() << "\"}";
}

namespace {

using Application = ApplicationIndex::Application;

// An environment variable set for a scope, then as it was.
class ScopedVariable
{
public:
    // The old state is taken in the initializers, before the body overwrites it. The name is kept
    // as a pointer, so it must outlive the object, as a string literal does.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        // An unset variable and an empty one both give an empty value, so m_set decides whether to
        // put the old value back or remove the variable.
        if (m_set)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_set;
    QByteArray m_old;
};

class ApplicationIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(QDir().mkpath(share() + "/kde"));
    }

    QString home() const { return dir.filePath("home/applications"); }
    QString share() const { return dir.filePath("share/applications"); }

    // Adds the group header, so callers pass just the keys. The file closes when the helper
    // returns, which puts the text on disk before a refresh.
    void write(const QString &path, const QByteArray &keys)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\n" + keys);
    }

    ApplicationIndex index(const QStringList &languages = {"en-GB"})
    {
        // Order matters: for one id, the entry in home hides the one in share. The folders are
        // copied into the callback because the index outlives this function.
        const QStringList folders{home(), share()};
        return ApplicationIndex([folders] { return folders; }, languages);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ApplicationIndexTest, FindsTheEntryByWindowClassThenIdThenProgram)
{
    // Hidden by the home entry with the same id below, and its StartupWMClass goes with it:
    // Editor-win must find nothing.
    write(share() + "/editor.desktop",
          "Type=Application\nName=System Editor\nStartupWMClass=Editor-win\nExec=editor\n");
    write(home() + "/editor.desktop", "Type=Application\nName=My Editor\nIcon=editor\n");
    write(share() + "/game.desktop", "Type=Application\nName=Game\nStartupWMClass=Game\n");
    // Hidden=true removes the id altogether, so the Game entry in share is not used instead.
    write(home() + "/game.desktop", "Type=Application\nName=Game\nHidden=true\n");
    write(share() + "/org.example.Viewer.desktop",
          "Type=Application\nName=Viewer\nName[es]=Visor\nIcon=/opt/viewer/viewer.png\n");
    // The subfolder joins the id with a dash: kde/konsole.desktop becomes kde-konsole.
    write(share() + "/kde/konsole.desktop",
          "Type=Application\nName=Konsole\nIcon=utilities-terminal\n");
    // env and its assignment are skipped, and the quoted path is cut to its last part, "tunes
    // bin". The icon name loses .svg, while the absolute path of Viewer's icon keeps its ending.
    write(share() + "/tunes.desktop", "Type=Application\nName=Tunes\nIcon=tunes.svg\n"
                                      "Exec=env GDK_BACKEND=x11 \"/usr/lib/tunes/tunes bin\" %U\n");
    write(share() + "/script-a.desktop", "Type=Application\nName=A\nExec=python3 a.py\n");
    write(share() + "/helper-b.desktop", "Type=Application\nName=B\nExec=/usr/bin/helper b\n");
    write(share() + "/helper-c.desktop", "Type=Application\nName=C\nExec=helper c\n");
    // An application beside its own settings entry, both starting one program.
    write(share() + "/org.xfce.mousepad.desktop",
          "Type=Application\nName=Mousepad\nIcon=org.xfce.mousepad\nExec=mousepad %U\n");
    write(share() + "/org.xfce.mousepad-settings.desktop",
          "Type=Application\nName=Mousepad Settings\nNoDisplay=true\n"
          "Exec=mousepad --preferences\n");
    // Both pad entries are shown in menus, so the window has to decide: class Pad matches the last
    // part of org.example.pad, and Scratch matches neither.
    write(share() + "/org.example.pad.desktop", "Type=Application\nName=Pad\nExec=pad\n");
    write(share() + "/org.example.sketch.desktop", "Type=Application\nName=Sketch\nExec=pad -s\n");
    write(share() + "/site.desktop", "Type=Link\nName=Website\nStartupWMClass=Browser\n");
    // The file holds a backslash and an n, the escape for a line break; it, the tab and the
    // control character each become a space, which gives "Odd Name  !". The relative icon path is
    // dropped.
    write(share() + "/odd.desktop", "Type=Application\nName=Odd\\nName\t\x01!\n"
                                    "Icon=../icons/odd.png\nStartupWMClass=Odd\n");
    write(share() + "/long.desktop",
          "Type=Application\nName=" + QByteArray(500, 'x') + "\nStartupWMClass=Long\n");
    // Its StartupWMClass is also the id of the next entry, apart from case; class Beta must give
    // Alpha.
    write(share() + "/alpha.desktop", "Type=Application\nName=Alpha\nStartupWMClass=Beta\n");
    write(share() + "/beta.desktop", "Type=Application\nName=Beta\n");
    write(share() + "/broken.desktop", "Name=No type\nStartupWMClass=Broken\n");
    write(share() + "/notes.txt", "Type=Application\nName=Not an entry\n");

    ApplicationIndex applications = index({"es-ES"});
    applications.refresh();
    const struct
    {
        const char *what;
        QString windowClass, instance, program;
        std::optional<Application> found;
    } cases[] = {
        {"an id in the first folder hides the same id later on", "Editor-win", "", "", {}},
        {"by id from the class", "Editor", "", "", Application{"My Editor", "editor"}},
        {"a hidden entry hides the same id later on", "Game", "game", "game", {}},
        {"by id in another case, localized", "org.example.viewer", "", "",
         Application{"Visor", "/opt/viewer/viewer.png"}},
        {"by id from the instance, in a subfolder", "Terminal", "kde-konsole", "",
         Application{"Konsole", "utilities-terminal"}},
        {"by the Exec program past env", "", "", "tunes bin", Application{"Tunes", "tunes"}},
        {"by id from the program", "", "", "editor", Application{"My Editor", "editor"}},
        {"a launcher names no entry", "", "", "python3", {}},
        {"a program that several entries start names none", "", "", "helper", {}},
        {"of several starters, the one whose id's last part names the window", "Mousepad",
         "mousepad", "mousepad", Application{"Mousepad", "org.xfce.mousepad"}},
        {"of several starters, the one shown in menus", "Scratch", "", "mousepad",
         Application{"Mousepad", "org.xfce.mousepad"}},
        {"of several starters shown in menus, the one the window names", "Pad", "", "pad",
         Application{"Pad", ""}},
        {"several starters shown in menus, none named", "Scratch", "", "pad", {}},
        {"only applications", "Browser", "", "", {}},
        {"an entry needs its type", "Broken", "broken", "", {}},
        {"only desktop files", "notes", "", "", {}},
        {"control characters and a relative icon", "Odd", "", "", Application{"Odd Name  !", ""}},
        {"a long name is cut", "Long", "", "", Application{QString(200, 'x'), ""}},
        {"StartupWMClass before the id", "Beta", "", "", Application{"Alpha", ""}},
        {"nothing", "Unknown", "unknown", "unknown", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(applications.find(c.windowClass, c.instance, [&] { return c.program; }), c.found);
    }
}

TEST_F(ApplicationIndexTest, TellsWhichProgramTheEntryNamedByAnAppIdStarts)
{
    write(share() + "/org.example.Mail.desktop",
          "Type=Application\nName=Mail\nExec=/usr/bin/Mail-Client --new %U\n");
    // Writer equals this StartupWMClass in its exact case and gives editor; writer does not, so it
    // falls to the id of the next entry.
    write(share() + "/editor.desktop",
          "Type=Application\nName=Editor\nStartupWMClass=Writer\nExec=editor\n");
    write(share() + "/writer.desktop", "Type=Application\nName=Writer\nExec=writer\n");
    // Entries started through python3 or flatpak give an empty program, since the launcher's name
    // would not tell one application from another.
    write(share() + "/script.desktop", "Type=Application\nName=Script\nExec=python3 s.py\n");
    write(share() + "/sandboxed.desktop",
          "Type=Application\nName=Sandboxed\nExec=/usr/bin/flatpak run org.x.Y\n");
    write(share() + "/bare.desktop", "Type=Application\nName=Bare\n");
    ApplicationIndex applications = index();
    applications.refresh();
    const struct
    {
        QString appId;
        QString program;
    } cases[] = {
        {"org.example.Mail", "mail-client"},
        {"ORG.EXAMPLE.MAIL", "mail-client"},
        {"Writer", "editor"},
        {"writer", "writer"},
        {"script", ""},
        {"sandboxed", ""},
        {"bare", ""},
        {"unknown", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applications.program(c.appId), c.program) << c.appId.toStdString();
}

TEST_F(ApplicationIndexTest, AsksForTheProgramOnlyWhenTheWindowFindsNothing)
{
    write(share() + "/editor.desktop", "Type=Application\nName=Editor\n");
    ApplicationIndex applications = index();
    applications.refresh();
    // Counts the calls: none while the class finds an entry, and exactly one when class and
    // instance both fail.
    int asked = 0;
    const auto program = [&] {
        ++asked;
        return QString("editor");
    };
    EXPECT_EQ(applications.find("Editor", "", program), (Application{"Editor", ""}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(applications.find("Other", "other", program), (Application{"Editor", ""}));
    EXPECT_EQ(asked, 1);
}

TEST_F(ApplicationIndexTest, ReadsTheFoldersOnlyOnRefreshAndAgainWhenOneChanged)
{
    write(share() + "/editor.desktop", "Type=Application\nName=Editor\n");
    ApplicationIndex applications = index();
    // The entry is already on disk, yet nothing is found before the first refresh. The program
    // callback is empty, which a failed lookup must cope with.
    EXPECT_EQ(applications.find("editor", "", {}), std::nullopt);
    applications.refresh();
    EXPECT_EQ(applications.find("editor", "", {}), (Application{"Editor", ""}));

    write(home() + "/viewer.desktop", "Type=Application\nName=Viewer\n");
    // File times are coarser than two writes in a row; the folder's is set well ahead.
    const QByteArray folder = QFile::encodeName(home());
    // The access time is read so that it can be put back unchanged; the modification time moves 10
    // seconds ahead, to make the folder look changed.
    struct stat status{};
    ASSERT_EQ(::stat(folder.constData(), &status), 0);
    const timespec later[2] = {status.st_atim, {status.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.constData(), later, 0), 0);
    EXPECT_EQ(applications.find("viewer", "", {}), std::nullopt);
    applications.refresh();
    EXPECT_EQ(applications.find("viewer", "", {}), (Application{"Viewer", ""}));
    EXPECT_EQ(applications.find("editor", "", {}), (Application{"Editor", ""}));
}

TEST(ApplicationIndexSystemTest, ReadsTheXdgApplicationsFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("data/applications")));
    QFile entry(dir.filePath("data/applications/harbour.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Harbour\nIcon=harbour\n");
    // Closed by hand because the file object lives to the end of the test and its text must be on
    // disk before refresh.
    entry.close();
    // Built before the variables are set, so the folders have to be looked up at refresh, not
    // here.
    ApplicationIndex applications = ApplicationIndex::forSystem();
    {
        const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(dir.filePath("home")));
        const ScopedVariable dataDirs("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("data")));
        applications.refresh();
    }
    // The variables are back to their old values by now; find answers from the entries already
    // read.
    EXPECT_EQ(applications.find("Harbour", "", {}), (Application{"Harbour", "harbour"}));
}
