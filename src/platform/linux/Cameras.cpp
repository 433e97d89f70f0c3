// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Cameras.h"

#include "common/BoundedRead.h"
#include "common/SerialQueue.h"
#include "platform/linux/DeviceHolders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace DeviceHolders {

namespace {

// Tells which programs hold a video node open, driven by inotify events instead of polling. Events
// on the folder and its nodes start a short timer; when it fires, search() copies the node paths
// and hands them to a queue, where holdersOf() compares them with the descriptor links under
// /proc. found() takes the answer back on the object's own thread and emits changed() if the list
// differs. The node map and flags are used on that thread alone; the job works on copies.
bool isNumber(const char *name)
{
    // Without this an empty name would pass the loop and count as a number.
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

} // namespace

// Lists each process once, however many of its descriptors match. Links are compared byte for
// byte, so a path that is itself a symbolic link matches nothing. Processes whose descriptors
// cannot be read are left out.
QList<DeviceUser> holdersOf(const QStringList &paths, const QString &proc, qint32 skipPid)
{
    QList<DeviceUser> holders;
    if (paths.isEmpty())
        return holders;
    QList<QByteArray> wanted;
    for (const QString &path : paths)
        wanted.append(QFile::encodeName(path));
    const QByteArray root = QFile::encodeName(proc);
    DIR *processes = ::opendir(root.constData());
    if (!processes)
        return holders;
    int seen = 0;
    while (dirent *entry = ::readdir(processes)) {
        if (!isNumber(entry->d_name))
            continue;
        // Reaching the limit ends the walk, but the holders found so far are still returned.
        if (++seen > maxProcesses)
            break;
        bool ok = false;
        const qint32 pid = QByteArray(entry->d_name).toInt(&ok);
        if (!ok || pid <= 0 || pid == skipPid)
            continue;
        const QByteArray fdFolder = root + '/' + entry->d_name + "/fd";
        const int folder = ::open(fdFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue; // another user's process, or gone
        // On success the stream owns the descriptor and closedir() closes it; only on failure must
        // it be closed by hand. It stays usable for readlinkat() until then.
        DIR *files = ::fdopendir(folder);
        if (!files) {
            ::close(folder);
            continue;
        }
        bool holds = false;
        int count = 0;
        char target[PATH_MAX];
        while (dirent *file = ::readdir(files)) {
            if (++count > maxFilesPerProcess)
                break;
            if (file->d_name[0] == '.')
                continue;
            const ssize_t length = ::readlinkat(folder, file->d_name, target, sizeof target);
            // readlinkat() cuts a long target silently and adds no terminator. A result that fills
            // the buffer may be cut, so it is skipped, and the view below takes its length
            // explicitly.
            if (length <= 0 || length >= ssize_t(sizeof target))
                continue;
            const QByteArrayView link(target, length);
            if (std::any_of(wanted.cbegin(), wanted.cend(),
                            [&](const QByteArray &path) { return link == path; })) {
                holds = true;
                break;
            }
        }
        ::closedir(files);
        if (!holds)
            continue;
        DeviceUser user;
        user.pid = pid;
        // The process may have ended since its descriptors were read; it is then listed by pid
        // without a name.
        const auto comm =
            readBounded(QString::fromLocal8Bit(root + '/' + entry->d_name + "/comm"), 64);
        if (comm)
            user.name = QString::fromUtf8(comm->trimmed()).left(64);
        holders.append(user);
    }
    ::closedir(processes);
    return holders;
}

} // namespace DeviceHolders

namespace {

// The video nodes' openings and closings come from inotify, so nothing runs while no program
// touches a camera. Each change is followed by one search of /proc, off the main thread, a
// moment later: a program that looks at every camera opens and closes each in a burst.
class LinuxCameras : public Cameras
{
public:
    static constexpr int settleMs = 60;
    static constexpr int maxNodes = 64;

    explicit LinuxCameras(QString folder) : m_folder(std::move(folder))
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(settleMs);
        connect(&m_settle, &QTimer::timeout, this, &LinuxCameras::search);
    }

    ~LinuxCameras() override { stop(); }

    // Fails only when inotify itself cannot be set up; a folder or node that cannot be watched is
    // not reported. Repeating a call changes nothing.
    bool watch(bool on) override
    {
        if (!on) {
            stop();
            return true;
        }
        if (m_fd >= 0)
            return true;
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return false;
        // Cameras plugged in later appear as new nodes.
        m_folderWatch = ::inotify_add_watch(m_fd, QFile::encodeName(m_folder).constData(),
                                            IN_CREATE | IN_DELETE | IN_ONLYDIR);
        // Listed after the folder watch is set, so a node created in between is not missed. If
        // both see it, inotify returns the same watch descriptor and the map keeps one entry.
        // QDir::System is needed because device nodes are not regular files.
        const QStringList names =
            QDir(m_folder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
        for (const QString &name : names)
            addNode(name);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &LinuxCameras::readEvents);
        // Programs that already hold a camera cause no event, so the first answer needs a search
        // of its own.
        search();
        return true;
    }

    QList<DeviceUser> users() const override { return m_users; }

private:
    static bool isVideoNode(const QString &name)
    {
        if (!name.startsWith(QLatin1String("video")) || name.size() == 5)
            return false;
        for (qsizetype i = 5; i < name.size(); ++i)
            if (!name[i].isDigit())
                return false;
        return true;
    }

    void addNode(const QString &name)
    {
        if (!isVideoNode(name) || m_nodes.size() >= maxNodes)
            return;
        const QString path = m_folder + QLatin1Char('/') + name;
        const int wd =
            ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
        if (wd >= 0)
            m_nodes.insert(wd, Node{path, 0});
    }

    void stop()
    {
        m_settle.stop();
        // The notifier must go before the descriptor it listens to is closed; closing that
        // descriptor drops all its watches.
        m_notifier.reset();
        // Waits for a search under way; its answer then finds nothing to land on.
        m_queue.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_folderWatch = -1;
        m_nodes.clear();
        ++m_generation;
        m_searching = false;
        m_searchAgain = false;
        if (!m_users.isEmpty()) {
            m_users.clear();
            emit changed();
        }
    }

    void readEvents()
    {
        alignas(inotify_event) char buffer[4096];
        bool touched = false;
        // Bounded: a flood of events is taken in over later turns of the event loop.
        for (int reads = 0; reads < 16; ++reads) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // Records vary in length: a 16-byte header, then `len` bytes of padded name. A
                // node event without a name followed by a folder event with 16 name bytes moves
                // `at` from 0 to 16 to 48.
                at += sizeof(inotify_event) + event->len;
                if (at > got)
                    break;
                touched |= take(*event);
            }
        }
        // A running timer is not restarted, so a steady stream of events cannot put the search
        // off.
        if (touched && !m_settle.isActive())
            m_settle.start();
    }

    bool take(const inotify_event &event)
    {
        // Events were lost, so the counts no longer hold; a missed closing would leave a node
        // counted as open for good.
        if (event.mask & IN_Q_OVERFLOW) {
            for (Node &node : m_nodes)
                node.opened = 0;
            return true;
        }
        if (event.wd == m_folderWatch) {
            const QString name =
                event.len
                    ? QFile::decodeName(QByteArray(event.name, qstrnlen(event.name, event.len)))
                    : QString();
            if ((event.mask & IN_CREATE) && isVideoNode(name)) {
                addNode(name);
                return true;
            }
            // A deletion needs nothing here: the entry goes when the node's own watch reports
            // IN_IGNORED.
            return false;
        }
        const auto node = m_nodes.find(event.wd);
        if (node == m_nodes.end())
            return false;
        if (event.mask & IN_IGNORED) {
            m_nodes.erase(node);
            return true;
        }
        if (event.mask & IN_OPEN)
            ++node->opened;
        // A program that opened the node before the watch may close it now. Without the guard the
        // count would fall to -1, and the next opening would bring it only to 0, as if nobody had
        // it open.
        if ((event.mask & IN_CLOSE) && node->opened > 0)
            --node->opened;
        return true;
    }

    void search()
    {
        if (m_fd < 0)
            return;
        // However many requests come during a search, they lead to one more, started by found().
        if (m_searching) {
            m_searchAgain = true;
            return;
        }
        m_searching = true;
        QStringList paths;
        bool opened = false;
        for (const Node &node : std::as_const(m_nodes)) {
            paths.append(node.path);
            opened |= node.opened > 0;
        }
        const QString proc = QStringLiteral("/proc");
        const qint32 self = qint32(::getpid());
        const quint64 generation = m_generation;
        // A thread only for the search: none stays while nothing changes.
        m_queue = std::make_unique<SerialQueue>("fenlo.cameras");
        m_queue->async([this, paths, proc, self, opened, generation] {
            QList<DeviceUser> holders = DeviceHolders::holdersOf(paths, proc, self);
            // Someone has a node open whom /proc does not show: say so without a name.
            if (holders.isEmpty() && opened)
                holders.append(DeviceUser{});
            QMetaObject::invokeMethod(
                this, [this, holders, generation] { found(holders, generation); },
                Qt::QueuedConnection);
        });
    }

    void found(const QList<DeviceUser> &holders, quint64 generation)
    {
        // An answer queued before stop() can arrive after a new watch has begun. Letting it
        // through would clear the flag and end the queue of the newer search.
        if (generation != m_generation)
            return;
        m_searching = false;
        // Its one job has ended, with this answer as its last act.
        m_queue.reset();
        if (holders != m_users) {
            m_users = holders;
            emit changed();
        }
        // Comes after the flag and queue are cleared, since search() would otherwise only set this
        // flag again.
        if (m_searchAgain) {
            m_searchAgain = false;
            search();
        }
    }

    struct Node
    {
        QString path;
        // Openings seen less closings; opened before the watch began are not counted.
        int opened = 0;
    };

    QString m_folder;
    int m_fd = -1;
    int m_folderWatch = -1;
    // Keyed by watch descriptor, which is all a node's event carries to identify it.
    QHash<int, Node> m_nodes;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_settle;
    bool m_searching = false;
    bool m_searchAgain = false;
    quint64 m_generation = 0;
    QList<DeviceUser> m_users;
    // Last, so that it goes first: a search under way ends while everything else is alive.
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace

std::unique_ptr<Cameras> createSystemCameras(const QString &folder)
{
    return std::make_unique<LinuxCameras>(folder);
}
