// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QSettings;
class TimerSource;

// The notes tab's free text, kept in the preferences store under "fenlo.note". Every edit is
// the note at once; the store is written half a second after the last edit, two seconds after
// the first unwritten one at the latest, and at once on flush(). Until then the edit is held for a write at an abrupt end (PendingWrites).
class QuickNote : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    static constexpr auto key = "fenlo.note";
    static constexpr double writeDelay = 0.5;
    // Steady typing keeps putting the pause off; no edit waits longer than this.
    static constexpr double longestWait = 2.0;
    // The longest note, in characters (UTF-16 code units): 1 MiB of them.
    static constexpr qsizetype maxLength = qsizetype(1) << 20;

    // What became of a stored note longer than maxLength.
    enum class Overflow {
        none,
        // The whole stored note was copied to overflowFile(); the note is its beginning.
        keptInFile,
        // No copy could be made: the stored note stays as it is, and the note shows its
        // beginning and takes no edits.
        leftAsStored,
    };

    // Reads the stored note; anything but a text reads as the empty note.
    QuickNote(QSettings &store, TimerSource &timers, QObject *parent = nullptr);
    ~QuickNote() override;

    QString text() const { return m_text; }
    // Sets the note, cut to maxLength; does nothing while the note is not editable.
    void setText(const QString &text);
    bool editable() const { return m_overflow != Overflow::leftAsStored; }
    Overflow overflow() const { return m_overflow; }
    // Where the whole stored note was copied; empty unless keptInFile.
    QString overflowFile() const { return m_overflowFile; }
    // Writes an edit still waiting; the application is about to quit.
    void flush();

    // How much of `text`, at most `length` characters, can be kept without splitting one
    // character of two code units.
    static qsizetype cutLength(QStringView text, qsizetype length);

signals:
    void textChanged();

private:
    // Copies a stored note too long to keep into a file of its own beside the store; returns
    // the file's path, or empty when it could not be written whole.
    QString keepWholeNote(const QString &whole) const;

    QSettings &m_store;
    TimerSource &m_timers;
    QString m_text;
    Overflow m_overflow = Overflow::none;
    QString m_overflowFile;
    bool m_pending = false;
    qint64 m_edits = 0;
    qint64 m_writes = 0;
};
