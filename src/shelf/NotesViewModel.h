// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class CountdownTimer;
class QQuickItem;
class QuickNote;

// What the notes tab shows and does: the note with its placeholder, and the countdown's
// column with its presets and start/pause button.
//
// The editor lays out all the text it holds, and a long run without a space costs it time
// that grows with the square of its length. So it holds one page of the note, at most
// pageLength characters; a longer note is turned through page by page. Pastes and drops come
// here first, cut to the room the note has left.
class NotesViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY noteChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString pageText READ pageText NOTIFY pageChanged)
    Q_PROPERTY(QString pageLabel READ pageLabel NOTIFY pageChanged)
    Q_PROPERTY(bool hasPreviousPage READ hasPreviousPage NOTIFY pageChanged)
    Q_PROPERTY(bool hasNextPage READ hasNextPage NOTIFY pageChanged)
    Q_PROPERTY(bool editable READ editable CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString label READ label NOTIFY countdownChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString startPauseText READ startPauseText NOTIFY countdownChanged)
    Q_PROPERTY(QString startPauseSymbol READ startPauseSymbol NOTIFY countdownChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)

public:
    static constexpr int presetMinutes[] = {5, 15, 25};
    // What the editor lays out well within a frame's time, a long run without a space
    // included.
    static constexpr qsizetype pageLength = 8192;

    NotesViewModel(CountdownTimer &countdown, QuickNote &note, QObject *parent = nullptr);

    QString note() const;
    bool showsPlaceholder() const;
    QString placeholder() const;
    // The part of the note in the editor: whole lines, unless one line is longer than a page.
    QString pageText() const;
    // "Part 2 of 5"; empty while the note fits one page.
    QString pageLabel() const;
    bool hasPreviousPage() const;
    bool hasNextPage() const;
    bool editable() const;
    // Why the note is not all the user gave it; empty when it is.
    QString notice() const;
    QString label() const;
    // One entry a preset, in order: minutes, label ("5 min").
    QVariantList presets() const;
    QString startPauseText() const;
    QString startPauseSymbol() const;
    // The desktop's selection colour stands in for the accent colour.
    QColor accent() const;

    // Replaces the whole note and shows its first page.
    Q_INVOKABLE void setNote(const QString &text);
    // The editor's text after an edit: the page as it now reads. What would take the note past
    // its length is left out.
    Q_INVOKABLE void setPageText(const QString &text);
    // Pastes the clipboard's text over the editor's selection.
    Q_INVOKABLE void paste(QQuickItem *editor);
    // A text dropped at `position` of the editor's text.
    Q_INVOKABLE void dropText(QQuickItem *editor, int position, const QString &text);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // Stops the countdown and sets the preset's time; the user starts it.
    Q_INVOKABLE void choosePreset(int minutes);
    Q_INVOKABLE void startOrPause();
    // The editor was clicked: typing needs the keyboard, which the panel never gets unasked.
    Q_INVOKABLE void editorClicked();
    // Escape in the editor: the keyboard goes back to where it was.
    Q_INVOKABLE void editorDismissed();

signals:
    void noteChanged();
    void pageChanged();
    void noticeChanged();
    void countdownChanged();
    void keyboardWanted();
    void keyboardDone();

private:
    // Puts `text` in place of the page's characters `from` to `to`, as much of it as fits.
    void insert(QQuickItem *editor, int from, int to, QString text);
    // The note becomes `text`, which the page already accounts for.
    void commit(const QString &text);
    // `earlierStarts`: where the pages before it start, as the user turned through them.
    void showPage(const QList<qsizetype> &earlierStarts, qsizetype start, qsizetype end);
    void setCut(bool cut);

    CountdownTimer &m_countdown;
    QuickNote &m_note;
    // The page, in the note's characters. Edits on it leave the earlier pages as they were,
    // so turning back finds each where it was.
    QList<qsizetype> m_earlierStarts;
    qsizetype m_pageStart = 0;
    qsizetype m_pageEnd = 0;
    int m_pagesAfter = 0;
    bool m_committing = false;
    // The last edit was cut to fit.
    bool m_cut = false;
};
