// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/SerialQueue.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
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

// A local file as the tray holds it: its path, and the URL made from that path.
struct LocalFile
{
    QByteArray path;
    QUrl url;
};
// The local files among `urls`, in their order; the rest are left out. Safe on any thread:
// a large drop is worked out beside the event loop.
QList<LocalFile> localFiles(const QList<QUrl> &urls);

} // namespace FilePaths

// The shelf of files dropped on the notch: file URLs in the order they came, no two equal,
// stored under "fenlo.tray" as their paths the moment the list changes. The store is written
// on the tray's own thread, so a long list never holds up the event loop; a write still
// pending when the tray goes is finished first.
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
    ~FileTray() override;

    QList<QUrl> items() const { return m_items; }
    // Replaces the whole list (emptying the tray is setting it empty); duplicates and
    // anything that is not a local file are left out.
    void setItems(const QList<QUrl> &urls);

    // Appends a local file unless it is already there.
    Q_INVOKABLE void add(const QUrl &url);
    // Appends those not there yet, in order, as one change: one notification, one write.
    void add(const QList<QUrl> &urls);
    void add(const QList<FilePaths::LocalFile> &files);
    Q_INVOKABLE void remove(const QUrl &url);
    Q_INVOKABLE void empty() { setItems({}); }

signals:
    void itemsChanged();

private:
    struct PendingWrite;

    void save();

    QSettings &m_store;
    QList<QUrl> m_items;
    // Beside the list, so that finding a file takes one look whatever the tray's length.
    QList<QByteArray> m_paths;
    QSet<QByteArray> m_known;
    // The newest list not yet written; older ones are passed over.
    std::shared_ptr<PendingWrite> m_pending;
    // Last, so that it finishes its writes before anything else goes.
    SerialQueue m_writes{"fenlo.tray"};
};
