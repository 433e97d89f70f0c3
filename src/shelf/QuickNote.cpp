// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/QuickNote.h"

#include "common/PendingWrites.h"
#include "platform/Timers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

QuickNote::QuickNote(QSettings &store, TimerSource &timers, QObject *parent)
    : QObject(parent), m_store(store), m_timers(timers)
{
    const QVariant stored = m_store.value(QLatin1String(key));
    if (stored.metaType().id() != QMetaType::QString)
        return;
    const QString whole = stored.toString();
    if (whole.size() <= maxLength) {
        m_text = whole;
        return;
    }
    // Longer than any note, it would hold the editor for minutes. Nothing of it is dropped
    // before the whole of it is safe in a file the user can open.
    m_text = whole.left(cutLength(whole, maxLength));
    m_overflowFile = keepWholeNote(whole);
    if (m_overflowFile.isEmpty()) {
        m_overflow = Overflow::leftAsStored;
        return;
    }
    m_overflow = Overflow::keptInFile;
    m_store.setValue(QLatin1String(key), m_text);
    m_store.sync();
}

QuickNote::~QuickNote()
{
    flush();
}

qsizetype QuickNote::cutLength(QStringView text, qsizetype length)
{
    if (length >= text.size())
        return text.size();
    if (length <= 0)
        return 0;
    return text[length - 1].isHighSurrogate() ? length - 1 : length;
}

void QuickNote::setText(const QString &text)
{
    if (!editable())
        return;
    const QString bounded = text.size() > maxLength ? text.left(cutLength(text, maxLength)) : text;
    if (bounded == m_text)
        return;
    m_text = bounded;
    emit textChanged();
    // Writing the file on every key would rewrite and fsync it per character; a pause in
    // typing, quitting or closing the panel writes it.
    if (!m_pending) {
        m_pending = true;
        m_timers.after(longestWait, this, [this, write = m_writes] {
            if (write == m_writes)
                flush();
        });
    }
    PendingWrites::hold(m_store, QLatin1String(key), m_text);
    const qint64 edit = ++m_edits;
    m_timers.after(writeDelay, this, [this, edit] {
        if (edit == m_edits)
            flush();
    });
}

void QuickNote::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    ++m_writes;
    m_store.setValue(QLatin1String(key), m_text);
    m_store.sync();
    PendingWrites::release(m_store, QLatin1String(key));
}

QString QuickNote::keepWholeNote(const QString &whole) const
{
    const QDir folder = QFileInfo(m_store.fileName()).absoluteDir();
    const QString stem = QStringLiteral("note-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder.filePath(stem + QStringLiteral(".txt"));
    for (int n = 2; QFileInfo::exists(path); ++n) {
        if (n > 100)
            return {};
        path = folder.filePath(stem + QStringLiteral("-%1.txt").arg(n));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Only its owner may read it, like any note.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = whole.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}
