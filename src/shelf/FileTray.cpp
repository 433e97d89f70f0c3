#include "shelf/FileTray.h"

#include <QByteArrayView>
#include <QFile>
#include <QSettings>
#include <QSysInfo>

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

QList<QUrl> distinctFiles(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        const auto path = FilePaths::localPath(url);
        if (!path)
            continue;
        const QUrl file = FilePaths::fileUrl(*path);
        if (!files.contains(file))
            files.append(file);
    }
    return files;
}

} // namespace

FileTray::FileTray(QSettings &store, QObject *parent) : QObject(parent), m_store(store)
{
    QList<QUrl> kept;
    for (const QByteArray &path : storedPaths(m_store.value(QLatin1String(trayKey)))) {
        if (FilePaths::exists(path))
            kept.append(FilePaths::fileUrl(path));
    }
    m_items = distinctFiles(kept);
    save();
}

void FileTray::setItems(const QList<QUrl> &urls)
{
    const QList<QUrl> items = distinctFiles(urls);
    if (items != m_items) {
        m_items = items;
        emit itemsChanged();
    }
    save();
}

void FileTray::add(const QUrl &url)
{
    const auto path = FilePaths::localPath(url);
    if (!path)
        return;
    const QUrl file = FilePaths::fileUrl(*path);
    if (m_items.contains(file))
        return;
    m_items.append(file);
    emit itemsChanged();
    save();
}

void FileTray::remove(const QUrl &url)
{
    if (const auto path = FilePaths::localPath(url)) {
        if (m_items.removeAll(FilePaths::fileUrl(*path)) > 0)
            emit itemsChanged();
    }
    save();
}

void FileTray::save()
{
    QVariantList paths;
    bool allText = true;
    for (const QUrl &url : m_items) {
        const QByteArray path = FilePaths::localPath(url).value_or(QByteArray());
        if (QByteArrayView(path).isValidUtf8()) {
            paths.append(QFile::decodeName(path));
        } else {
            paths.append(path);
            allText = false;
        }
    }
    // A list of texts is stored as one, so that other readers see plain strings.
    m_store.setValue(QLatin1String(trayKey),
                     allText ? QVariant(QVariant(paths).toStringList()) : QVariant(paths));
    m_store.sync();
}
