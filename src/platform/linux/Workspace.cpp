// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/Workspace.h"

#include "common/FileUrl.h"
#include "common/ProgramEnvironment.h"
#include "platform/linux/X11.h"
#include "platform/linux/X11Applications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <X11/Xlib.h>

namespace {

// The desktop's opener, given the URL as its bytes encode it, in the user's own environment
// rather than in the one Fenlo set for itself.
void openWithDesktop(const QUrl &url)
{
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({QString::fromLatin1(url.toEncoded())});
    opener.setProcessEnvironment(ProgramEnvironment::forChildren());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.startDetached();
}

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// Long enough for a file manager that is started by the call itself.
constexpr int kRevealTimeoutMs = 15000;

class FileManagerWorkspace : public Workspace
{
public:
    FileManagerWorkspace(const QDBusConnection &bus, std::function<void(const QUrl &)> openUrl)
        : m_bus(bus), m_openUrl(std::move(openUrl))
    {
    }

    void open(const QUrl &file) override
    {
        if (isLocalFileUrl(file))
            m_openUrl(file);
    }

    void openLink(const QUrl &link) override
    {
        if ((link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http")) &&
            !link.host().isEmpty())
            m_openUrl(link);
    }

    void reveal(const QUrl &file) override
    {
        if (!isLocalFileUrl(file))
            return;
        // A file deleted since it was shelved makes ShowItems fail: the same file manager is
        // then asked for its folder, and only then the desktop's folder handler.
        const QUrl folder = parentFolder(file);
        askFileManager(QStringLiteral("ShowItems"), file, [this, folder] {
            askFileManager(QStringLiteral("ShowFolders"), folder,
                           [this, folder] { m_openUrl(folder); });
        });
    }

private:
    void askFileManager(const QString &method, const QUrl &url, std::function<void()> failed)
    {
        // The encoded form keeps a name's bytes as they are, also when they are not UTF-8.
        QDBusMessage call =
            QDBusMessage::createMethodCall(kFileManager, kFileManagerPath, kFileManager, method);
        call << QStringList{QString::fromLatin1(url.toEncoded())} << QString();
        auto *watcher =
            new QDBusPendingCallWatcher(m_bus.asyncCall(call, kRevealTimeoutMs), &m_calls);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_calls,
                         [watcher, failed = std::move(failed)] {
                             watcher->deleteLater();
                             if (watcher->isError())
                                 failed();
                         });
    }

    QDBusConnection m_bus;
    std::function<void(const QUrl &)> m_openUrl;
    // Parent of the calls in flight; declared last so that they go before what they use.
    QObject m_calls;
};

// Files and links through the file manager's workspace, applications through the window system.
class SystemWorkspace : public Workspace
{
public:
    SystemWorkspace(std::unique_ptr<Workspace> files,
                    std::unique_ptr<ApplicationWindows> applications)
        : m_files(std::move(files)), m_applications(std::move(applications))
    {
    }

    void open(const QUrl &file) override { m_files->open(file); }
    void reveal(const QUrl &file) override { m_files->reveal(file); }
    void openLink(const QUrl &link) override { m_files->openLink(link); }

    QHash<qint32, RunningApplication> runningApplications() override
    {
        return m_applications ? m_applications->runningApplications()
                              : QHash<qint32, RunningApplication>();
    }
    void quit(qint32 pid) override
    {
        if (m_applications)
            m_applications->quit(pid);
    }

private:
    std::unique_ptr<Workspace> m_files;
    std::unique_ptr<ApplicationWindows> m_applications;
};

} // namespace

QUrl parentFolder(const QUrl &file)
{
    const QUrl bare =
        file.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return bare.adjusted(QUrl::RemoveFilename);
}

std::unique_ptr<Workspace> createFileManagerWorkspace(const QDBusConnection &bus,
                                                      std::function<void(const QUrl &)> openUrl)
{
    return std::make_unique<FileManagerWorkspace>(bus, std::move(openUrl));
}

std::unique_ptr<Workspace> createSystemWorkspace(std::unique_ptr<ApplicationWindows> applications)
{
    auto files = createFileManagerWorkspace(QDBusConnection::sessionBus(),
                                            [](const QUrl &url) { openWithDesktop(url); });
    return std::make_unique<SystemWorkspace>(std::move(files), std::move(applications));
}

std::unique_ptr<Workspace> createSystemWorkspace()
{
    std::unique_ptr<ApplicationWindows> applications;
    if (Display *display = X11::display())
        applications = std::make_unique<X11Applications>(DisplayString(display),
                                                         ApplicationIndex::forSystem());
    return createSystemWorkspace(std::move(applications));
}
