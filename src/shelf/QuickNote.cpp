#include "shelf/QuickNote.h"

#include "platform/Timers.h"

#include <QSettings>

QuickNote::QuickNote(QSettings &store, TimerSource &timers, QObject *parent)
    : QObject(parent), m_store(store), m_timers(timers)
{
    const QVariant stored = m_store.value(QLatin1String(key));
    if (stored.metaType().id() == QMetaType::QString)
        m_text = stored.toString();
}

QuickNote::~QuickNote()
{
    flush();
}

void QuickNote::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    // Writing the file on every key would rewrite and fsync it per character; a pause in
    // typing, quitting or closing the panel writes it.
    m_pending = true;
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
    m_store.setValue(QLatin1String(key), m_text);
    m_store.sync();
}
