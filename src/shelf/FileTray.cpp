// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/FileTray.h"

#include <QByteArrayView>
#include <QFile>
#include <QSettings>
#include <QSysInfo>

#include <mutex>

#include <sys/stat.h>

namespace FilePaths {

std::optional<QByteArray> localPath(const QUrl &url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // A file: URL may name its machine; another machine's files are not ours to shelve.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The fully encoded form keeps bytes that are not UTF-8 as %XX; undoing that gives the
    // name exactly as the file system holds it.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QUrl fileUrl(const QByteArray &path)
{
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

bool exists(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0;
}

bool isDirectory(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString displayPath(const QByteArray &path)
{
    return QFile::decodeName(path);
}

QString displayName(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    return QFile::decodeName(name.isEmpty() ? path : name);
}

QList<LocalFile> localFiles(const QList<QUrl> &urls)
{
    QList<LocalFile> files;
    files.reserve(urls.size());
    for (const QUrl &url : urls) {
        if (auto path = localPath(url))
            files.append({*path, fileUrl(*path)});
    }
    return files;
}

} // namespace FilePaths

namespace {

// One stored member: text for a UTF-8 path, bytes for one that is not (QSettings keeps
// those as byte arrays).
std::optional<QByteArray> storedPath(const QVariant &value)
{
    QByteArray path;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        path = QFile::encodeName(value.toString());
        break;
    case QMetaType::QByteArray:
        path = value.toByteArray();
        break;
    default:
        return std::nullopt;
    }
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    return path;
}

// The INI store keeps a one-member list as a lone text, and an empty one as no value at all.
// Members of another type are passed over; the rest of the list is kept.
QList<QByteArray> storedPaths(const QVariant &value)
{
    QVariantList members;
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        members = {value};
        break;
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        members = value.toList();
        break;
    default:
        break;
    }
    QList<QByteArray> paths;
    for (const QVariant &member : members) {
        if (const auto path = storedPath(member))
            paths.append(*path);
    }
    return paths;
}

// The stored form: a list of texts, stored as one so that other readers see plain strings,
// unless a path is not UTF-8; then that member keeps its bytes.
QVariant storedValue(const QList<QByteArray> &paths)
{
    QStringList texts;
    texts.reserve(paths.size());
    for (const QByteArray &path : paths) {
        if (!QByteArrayView(path).isValidUtf8())
            break;
        texts.append(QFile::decodeName(path));
    }
    if (texts.size() == paths.size())
        return texts;
    QVariantList members;
    members.reserve(paths.size());
    for (const QByteArray &path : paths) {
        if (QByteArrayView(path).isValidUtf8())
            members.append(QFile::decodeName(path));
        else
            members.append(path);
    }
    return members;
}

} // namespace

struct FileTray::PendingWrite
{
    std::mutex mutex;
    std::optional<QList<QByteArray>> paths;
};

FileTray::FileTray(QSettings &store, QObject *parent)
    : QObject(parent), m_store(store), m_pending(std::make_shared<PendingWrite>())
{
    for (const QByteArray &path : storedPaths(m_store.value(QLatin1String(trayKey)))) {
        if (m_known.contains(path) || !FilePaths::exists(path))
            continue;
        m_known.insert(path);
        m_paths.append(path);
    }
    m_items.reserve(m_paths.size());
    for (const QByteArray &path : std::as_const(m_paths))
        m_items.append(FilePaths::fileUrl(path));
    save();
}

FileTray::~FileTray() = default;

void FileTray::setItems(const QList<QUrl> &urls)
{
    QList<QUrl> items;
    QList<QByteArray> paths;
    QSet<QByteArray> known;
    for (FilePaths::LocalFile &file : FilePaths::localFiles(urls)) {
        if (known.contains(file.path))
            continue;
        known.insert(file.path);
        paths.append(std::move(file.path));
        items.append(std::move(file.url));
    }
    if (paths != m_paths) {
        m_items = std::move(items);
        m_paths = std::move(paths);
        m_known = std::move(known);
        emit itemsChanged();
    }
    save();
}

void FileTray::add(const QUrl &url)
{
    add(QList<QUrl>{url});
}

void FileTray::add(const QList<QUrl> &urls)
{
    add(FilePaths::localFiles(urls));
}

void FileTray::add(const QList<FilePaths::LocalFile> &files)
{
    const qsizetype before = m_paths.size();
    for (const FilePaths::LocalFile &file : files) {
        if (m_known.contains(file.path))
            continue;
        m_known.insert(file.path);
        m_paths.append(file.path);
        m_items.append(file.url);
    }
    if (m_paths.size() == before)
        return;
    emit itemsChanged();
    save();
}

void FileTray::remove(const QUrl &url)
{
    const auto path = FilePaths::localPath(url);
    if (path && m_known.remove(*path)) {
        const qsizetype row = m_paths.indexOf(*path);
        m_paths.removeAt(row);
        m_items.removeAt(row);
        emit itemsChanged();
    }
    save();
}

void FileTray::save()
{
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->paths = m_paths;
    }
    // Writing rewrites and syncs the whole settings file, which takes long for a long tray.
    // Changes that come while a write runs are written together by the next one.
    m_writes.async([pending = m_pending, file = m_store.fileName(), format = m_store.format()] {
        std::optional<QList<QByteArray>> paths;
        {
            std::lock_guard lock(pending->mutex);
            paths.swap(pending->paths);
        }
        if (!paths)
            return;
        // Settings objects of one file share what they hold in this process, so this one
        // writes into the store the tray was given.
        QSettings store(file, format);
        store.setValue(QLatin1String(trayKey), storedValue(*paths));
        store.sync();
    });
}
