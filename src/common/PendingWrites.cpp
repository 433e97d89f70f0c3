// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/PendingWrites.h"

#include <QHash>

#include <mutex>

namespace {

struct Place
{
    QString file;
    QSettings::Format format;
    QString key;
    bool operator==(const Place &other) const = default;
};

size_t qHash(const Place &place, size_t seed = 0)
{
    return qHashMulti(seed, place.file, int(place.format), place.key);
}

struct Held
{
    std::mutex mutex;
    QHash<Place, QString> values;
};

// Never destroyed: the thread that writes at the end may run while static objects go.
Held &held()
{
    static Held *const instance = new Held;
    return *instance;
}

Place placeOf(const QSettings &store, const QString &key)
{
    return {store.fileName(), store.format(), key};
}

} // namespace

namespace PendingWrites {

void hold(const QSettings &store, const QString &key, const QString &value)
{
    Held &h = held();
    const std::lock_guard lock(h.mutex);
    h.values.insert(placeOf(store, key), value);
}

void release(const QSettings &store, const QString &key)
{
    Held &h = held();
    const std::lock_guard lock(h.mutex);
    h.values.remove(placeOf(store, key));
}

int writeAll()
{
    Held &h = held();
    // Held while writing: a newer value the main thread takes in meanwhile waits, and is not
    // overwritten by the older one being written here.
    const std::lock_guard lock(h.mutex);
    for (auto it = h.values.cbegin(); it != h.values.cend(); ++it) {
        // QSettings objects of their own are safe beside the main thread's, even on one file.
        QSettings store(it.key().file, it.key().format);
        store.setValue(it.key().key, it.value());
        store.sync();
    }
    const int written = int(h.values.size());
    h.values.clear();
    return written;
}

} // namespace PendingWrites
