#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QSettings;
class TimerSource;

// The notes tab's free text, kept in the preferences store under "fenlo.note". Every edit is
// the note at once; the store is written half a second after the last edit, and at once on
// flush().
class QuickNote : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    static constexpr auto key = "fenlo.note";
    static constexpr double writeDelay = 0.5;

    // Reads the stored note; anything but a text reads as the empty note.
    QuickNote(QSettings &store, TimerSource &timers, QObject *parent = nullptr);
    ~QuickNote() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Writes an edit still waiting; the application is about to quit.
    void flush();

signals:
    void textChanged();

private:
    QSettings &m_store;
    TimerSource &m_timers;
    QString m_text;
    bool m_pending = false;
    qint64 m_edits = 0;
};
