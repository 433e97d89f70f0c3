// SPDX-License-Identifier: GPL-3.0-or-later
// Revealing through a file manager of the test's own on a private session bus, the folder
// opened instead when no file manager answers, and opening through xdg-open.
#include "platform/linux/Workspace.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Failures name the URLs and arguments instead of their bytes.
void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << url.toEncoded().toStdString();
}
// toStringList() takes a plain string as a list of one, so this prints both arguments of a
// recorded call: the quoted URIs, and "" for the empty string after them.
void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << '"' << value.toStringList().join("\", \"").toStdString() << '"';
}

namespace {

const QString kFileManager = "org.freedesktop.FileManager1";
const QString kFileManagerPath = "/org/freedesktop/FileManager1";

// Records the ShowItems and ShowFolders calls it gets; answers them, or refuses those named.
class TestFileManager : public QDBusVirtualObject
{
public:
    // Makes the object reachable without taking the file manager's name. That is left to own(), so
    // a test can run with nobody answering to it.
    explicit TestFileManager(const QString &busAddress)
        : m_connection(QDBusConnection::connectToBus(busAddress, "file-manager"))
    {
        m_connection.registerVirtualObject(kFileManagerPath, this);
    }
    ~TestFileManager() override
    {
        m_connection.unregisterObject(kFileManagerPath);
        // Takes the connection out of Qt's table; otherwise connectToBus() in the next test would
        // hand back this old one instead of opening another.
        QDBusConnection::disconnectFromBus("file-manager");
    }
    bool own() { return m_connection.registerService(kFileManager); }
    void disown() { m_connection.unregisterService(kFileManager); }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kFileManager ||
            (message.member() != "ShowItems" && message.member() != "ShowFolders"))
            return false;
        (message.member() == "ShowItems" ? shown : folders).append(message.arguments());
        // A refused call is recorded like an answered one, before its reply goes out.
        connection.send(refused.contains(message.member())
                            ? message.createErrorReply("org.freedesktop.DBus.Error.Failed",
                                                       "cannot show")
                            : message.createReply());
        return true;
    }

    QList<QVariantList> shown;
    QList<QVariantList> folders;
    // Method names such as "ShowItems", looked up at each call, so a test can change the answers
    // halfway.
    QStringList refused;

private:
    QDBusConnection m_connection;
};

// Puts a workspace and a file manager on two connections to one bus, so that calls between them go
// over D-Bus. The bus serves the whole suite; the connections, the workspace and the recorded
// calls are new for each test.
class WorkspaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { bus = new PrivateBus; }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(bus->isRunning());
        fileManager = std::make_unique<TestFileManager>(bus->address());
        client = QDBusConnection::connectToBus(bus->address(), "client");
        workspace =
            createFileManagerWorkspace(client, [this](const QUrl &url) { opened.append(url); });
    }
    void TearDown() override
    {
        // Reset here because the members' own destruction would come too late: `opened`, which the
        // callback appends to, is declared after the workspace and so destroyed before it.
        workspace.reset();
        fileManager.reset();
        QDBusConnection::disconnectFromBus("client");
    }

    static PrivateBus *bus;
    std::unique_ptr<TestFileManager> fileManager;
    QDBusConnection client{QString()};
    std::unique_ptr<Workspace> workspace;
    QList<QUrl> opened;
};

PrivateBus *WorkspaceTest::bus = nullptr;

// The arguments of one call as TestFileManager records them. ShowFolders gets the same pair, so
// the folder checks use this too.
QVariantList showItems(const QString &uri)
{
    return {QStringList{uri}, QString()};
}

} // namespace

// Takes reveal() through its steps: ShowItems for the file, ShowFolders for its folder when that
// is refused, and the callback when both are. `opened` is not cleared in between, so its single
// entry at the end covers the earlier steps as well.
TEST_F(WorkspaceTest, RevealAsksTheFileManagerWithTheFilesUri)
{
    ASSERT_TRUE(fileManager->own());
    const struct
    {
        const char *what;
        QUrl file;
        // In "a b#1%.txt" the space is sent as %20, the hash as %23 and the percent sign as %25.
        // The é of the third row is two bytes of UTF-8, %C3%A9, while the lone %E9 of the fourth
        // passes unchanged.
        QString uri;
    } cases[] = {
        {"plain", QUrl::fromLocalFile("/home/ann/report.pdf"), "file:///home/ann/report.pdf"},
        {"space, hash and percent", QUrl::fromLocalFile("/tmp/a b#1%.txt"),
         "file:///tmp/a%20b%231%25.txt"},
        {"non-ASCII", QUrl::fromLocalFile("/tmp/café.txt"), "file:///tmp/caf%C3%A9.txt"},
        {"bytes that are not UTF-8", QUrl::fromEncoded("file:///tmp/caf%E9.txt"),
         "file:///tmp/caf%E9.txt"},
        {"folder", QUrl::fromLocalFile("/home/ann/Pictures/"), "file:///home/ann/Pictures/"},
        {"localhost", QUrl("file://localhost/etc/hosts"), "file://localhost/etc/hosts"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, or the wait below would end at once on the call of the row before.
        fileManager->shown.clear();
        workspace->reveal(c.file);
        ASSERT_TRUE(waitUntil([&] { return !fileManager->shown.isEmpty(); }));
        EXPECT_EQ(fileManager->shown, QList<QVariantList>{showItems(c.uri)});
    }
    EXPECT_TRUE(fileManager->folders.isEmpty());

    // A file deleted since: the same file manager shows its folder.
    fileManager->refused = QStringList{"ShowItems"};
    workspace->reveal(QUrl::fromLocalFile("/home/ann/notes.txt"));
    ASSERT_TRUE(waitUntil([&] { return !fileManager->folders.isEmpty(); }));
    EXPECT_EQ(fileManager->folders, QList<QVariantList>{showItems("file:///home/ann/")});
    // Refused that as well, the desktop opens the folder: the answers before came back first
    // and opened nothing.
    fileManager->refused.append("ShowFolders");
    workspace->reveal(QUrl::fromLocalFile("/home/ann/notes.txt"));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("file:///home/ann/")});
}

// own() is not called here, so the file manager's object is on the bus but its name is not taken,
// and reveal() has to fall back to the callback.
TEST_F(WorkspaceTest, WithoutAFileManagerRevealOpensTheFolder)
{
    const struct
    {
        const char *what;
        QUrl file;
        // The parent with a slash at its end. A slash after the last name makes no difference, "/"
        // is its own folder, and a query or fragment is dropped.
        QUrl folder;
    } cases[] = {
        {"file", QUrl::fromLocalFile("/home/ann/report.pdf"), QUrl("file:///home/ann/")},
        {"folder", QUrl::fromLocalFile("/home/ann/Pictures"), QUrl("file:///home/ann/")},
        {"folder with a slash", QUrl::fromLocalFile("/home/ann/Pictures/"),
         QUrl("file:///home/ann/")},
        {"at the root", QUrl::fromLocalFile("/report.pdf"), QUrl("file:///")},
        {"the root", QUrl::fromLocalFile("/"), QUrl("file:///")},
        {"space and hash", QUrl::fromLocalFile("/tmp/a b#1/c.txt"),
         QUrl::fromLocalFile("/tmp/a b#1/")},
        {"bytes that are not UTF-8", QUrl::fromEncoded("file:///tmp/caf%E9/x.txt"),
         QUrl::fromEncoded("file:///tmp/caf%E9/")},
        {"query and fragment", QUrl("file:///tmp/a/b.txt?x=1#y"), QUrl("file:///tmp/a/")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        workspace->reveal(c.file);
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
        EXPECT_EQ(opened, QList<QUrl>{c.folder});
        // Compares the encoded bytes too, since those are what an opener is given: %E9 must still
        // be %E9.
        EXPECT_EQ(opened.constFirst().toEncoded(), c.folder.toEncoded());
    }
    EXPECT_TRUE(fileManager->shown.isEmpty());
}

TEST_F(WorkspaceTest, OpensOnlyLocalFiles)
{
    // With the name taken, a call wrongly made for one of the URLs below would be recorded.
    ASSERT_TRUE(fileManager->own());
    const QUrl notLocal[] = {
        QUrl(),
        QUrl("report.pdf"),
        QUrl("file:report.pdf"),
        QUrl("https://example.com/report.pdf"),
        QUrl("smb://server/share/report.pdf"),
        QUrl("file://server/share/report.pdf"),
        QUrl("javascript:alert(1)"),
    };
    for (const QUrl &url : notLocal) {
        workspace->open(url);
        workspace->reveal(url);
    }
    const QUrl local = QUrl::fromLocalFile("/home/ann/report.pdf");
    workspace->open(local);
    // open() calls the callback before it returns, so there is nothing to wait for.
    EXPECT_EQ(opened, QList<QUrl>{local});
    // Calls reach the file manager in the order they were made: one made for any of the URLs
    // above would come first.
    workspace->reveal(local);
    ASSERT_TRUE(waitUntil([&] { return !fileManager->shown.isEmpty(); }));
    EXPECT_EQ(fileManager->shown, QList<QVariantList>{showItems("file:///home/ann/report.pdf")});
}

TEST_F(WorkspaceTest, OpensOnlyWebLinks)
{
    // The second has no scheme, so what looks like its host is only a path; the third has a scheme
    // but no host. A local file, which open() takes, is refused as a link.
    const QUrl notWeb[] = {
        QUrl(),
        QUrl("zoom.us/j/1"),
        QUrl("https:///j/1"),
        QUrl::fromLocalFile("/home/ann/report.pdf"),
        QUrl("javascript:alert(1)"),
        QUrl("ftp://zoom.us/j/1"),
        QUrl("zoommtg://zoom.us/join?confno=1"),
    };
    for (const QUrl &url : notWeb)
        workspace->openLink(url);
    const QList<QUrl> web = {QUrl("https://zoom.us/j/1?pwd=AbC"), QUrl("http://example.com/")};
    for (const QUrl &url : web)
        workspace->openLink(url);
    EXPECT_EQ(opened, web);
}

TEST_F(WorkspaceTest, AnswersAfterTheWorkspaceIsGoneAreDropped)
{
    workspace->reveal(QUrl::fromLocalFile("/home/ann/report.pdf"));
    workspace.reset();
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(opened.isEmpty());
}

// The system's workspace, in a program on an X server like Fenlo's, opens through xdg-open:
// here one of the test's own that writes down what it was given. It gets the file's URL with
// the bytes of the name as they are, also when they are not UTF-8, and the environment the
// program was given: not what the program set for its own Qt.
TEST(SystemWorkspaceTest, OpensThroughXdgOpenWithTheEncodedUrl)
{
    VirtualDisplay display;
    PrivateBus bus;
    ASSERT_TRUE(display.isRunning());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray log = QFile::encodeName(dir.filePath("opened"));
    {
        // The block closes the script before it is run: Linux does not execute a file that is
        // still open for writing.
        QFile script(dir.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes the number of arguments, each argument, and the two variables, or "unset" for one
        // that is missing. The text goes to a ".part" file that is then renamed, so once the log
        // exists it is complete.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" \"${QT_XCB_NO_MITSHM-unset}\" "
                     "\"${QT_QPA_PLATFORM-unset}\" > '" +
                     log + ".part'\nmv '" + log + ".part' '" + log + "'\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test's folder comes first, so its xdg-open is found before an installed one; the
    // system's folders stay for the script's mv.
    environment.insert("PATH", dir.path() + ":/usr/bin:/bin");
    environment.insert("DISPLAY", display.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // No desktop, so that Qt takes xdg-open rather than a desktop's own opener.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "DESKTOP_SESSION"})
        environment.remove(name);

    const QByteArray url = "file:///tmp/caf%E9%20'1'%22.txt";
    QProcess opener;
    opener.setProcessEnvironment(environment);
    opener.start(OPEN_URL, {QString::fromLatin1(url)});
    ASSERT_TRUE(opener.waitForFinished(10000));
    EXPECT_EQ(opener.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QFile::decodeName(log)); }));
    QFile opened(QFile::decodeName(log));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The "1" shows that the URL, with its apostrophes, reached the script as a single argument.
    // QT_QPA_PLATFORM was given to the program and is passed on; QT_XCB_NO_MITSHM must not be.
    EXPECT_EQ(opened.readAll().toStdString(), ("1\n" + url + "\nunset\nxcb\n").toStdString());
}

// The system's workspace, in a program on an X server like Fenlo's, finds the application of a
// window in the XDG applications folders in the user's language, and asks it to quit.
TEST(SystemWorkspaceTest, RunningApplicationsFromTheDisplayAndTheDataFolders)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.isRunning());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("data/applications")));
    {
        QFile entry(dir.filePath("data/applications/org.example.Harbour.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Harbour\nName[es]=Puerto\n"
                    "Icon=org.example.Harbour\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The home folder is never created and the data folder is the test's own, so entries installed
    // on the machine do not come into it.
    environment.insert("XDG_DATA_HOME", dir.filePath("home"));
    environment.insert("XDG_DATA_DIRS", dir.filePath("data"));
    environment.insert("LANGUAGE", "es");
    environment.insert("LANG", "es_ES.UTF-8");
    // Runs the helper program to its end and returns what it printed. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    const auto run = [&](const QStringList &arguments) {
        QProcess workspace;
        workspace.setProcessEnvironment(environment);
        workspace.start(WORKSPACE_APPLICATIONS, arguments);
        EXPECT_TRUE(workspace.waitForFinished(10000));
        EXPECT_EQ(workspace.exitCode(), 0);
        return QString::fromUtf8(workspace.readAllStandardOutput());
    };

    QProcess window;
    window.setProcessEnvironment(environment);
    window.start(CLOSABLE_WINDOW, {"harbour", "org.example.Harbour", dir.filePath("closed")});
    // The window's first output is the sign to go on; asking for the applications sooner could
    // miss it.
    ASSERT_TRUE(window.waitForReadyRead(10000));
    const QString pid = QString::number(window.processId());
    EXPECT_EQ(run({}), pid + "\tPuerto\torg.example.Harbour\n");

    run({"quit", pid});
    // The window has to end by itself: a normal exit with code 0 and the "closed" file tell a
    // request to quit from a killed process.
    EXPECT_TRUE(window.waitForFinished(10000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("closed")));
    window.kill();
    window.waitForFinished(3000);
}
