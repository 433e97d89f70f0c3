#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QSettings;

// File names on Linux are bytes, not text: these keep every byte of a path, also one that is
// not UTF-8 or holds a newline, on its way through URLs and the store.
namespace FilePaths {

// The path of a file: URL on this machine, without trailing slashes; nothing for any other
// URL, a relative path, or one holding a NUL byte.
std::optional<QByteArray> localPath(const QUrl &url);
// The file: URL of an absolute path, every byte kept (percent-encoded where it is not text).
QUrl fileUrl(const QByteArray &path);
// A file, folder or anything else the path leads to exists now.
bool exists(const QByteArray &path);
bool isDirectory(const QByteArray &path);
// For showing only: bytes that are not UTF-8 show as replacement characters.
QString displayPath(const QByteArray &path);
QString displayName(const QByteArray &path);

} // namespace FilePaths

// The shelf of files dropped on the notch: file URLs in the order they came, no two equal,
// stored under "fenlo.tray" as their paths the moment the list changes.
class FileTray : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QList<QUrl> items READ items WRITE setItems NOTIFY itemsChanged)

public:
    static constexpr auto trayKey = "fenlo.tray";

    // Loads the stored paths, keeps those that still exist and writes the result back.
    // The store must outlive the tray.
    explicit FileTray(QSettings &store, QObject *parent = nullptr);

    QList<QUrl> items() const { return m_items; }
    // Replaces the whole list (emptying the tray is setting it empty); duplicates and
    // anything that is not a local file are left out.
    void setItems(const QList<QUrl> &urls);

    // Appends a local file unless it is already there.
    Q_INVOKABLE void add(const QUrl &url);
    Q_INVOKABLE void remove(const QUrl &url);
    Q_INVOKABLE void empty() { setItems({}); }

signals:
    void itemsChanged();

private:
    void save();

    QSettings &m_store;
    QList<QUrl> m_items;
};
