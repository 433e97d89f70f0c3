// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/NotesViewModel.h"

#include "shelf/CountdownTimer.h"
#include "shelf/QuickNote.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QQuickItem>

#include <algorithm>

namespace {

// Where the page that starts at `from` ends: after its last line break, or after pageLength
// characters when no line break ends a line within them.
qsizetype pageEnd(QStringView text, qsizetype from)
{
    // A rest of exactly pageLength characters is still one page.
    if (text.size() - from <= NotesViewModel::pageLength)
        return text.size();
    // The index found is relative to `from`. With `from` 8000 and the last break at 8100 in the
    // window, the page ends at 16101: the added one keeps the break on the page whose line it
    // ends.
    const qsizetype lineEnd = text.mid(from, NotesViewModel::pageLength).lastIndexOf(u'\n');
    if (lineEnd >= 0)
        return from + lineEnd + 1;
    // The cut falls one character earlier if it would split a surrogate pair, so such a page may
    // hold 8191 characters.
    return from + QuickNote::cutLength(text.mid(from), NotesViewModel::pageLength);
}

int pageCount(QStringView text)
{
    int count = 0;
    // Each page end lies past its start, so the walk finishes. 20000 characters without a break
    // end pages at 8192, 16384 and 20000, which makes three; an empty text has none.
    for (qsizetype at = 0; at < text.size(); at = pageEnd(text, at))
        ++count;
    return count;
}

// `text` is an edit of `before` that is `over` characters too long: what was inserted loses
// its last `over` characters; the rest of the edit stands.
QString withoutOverflow(QStringView before, QStringView text, qsizetype over)
{
    // With "abcd" edited to "abXYZcd" and 2 over, the head is "ab", the tail "cd" and the
    // insertion "XYZ"; one character of it fits, giving "abXcd".
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), text.size());
    while (head < shorter && before[head] == text[head])
        ++head;
    // The common head and tail end between characters, never inside a pair of surrogates.
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    // The tail may not reach into the head. For "aa" edited to "aaa" the head takes both old
    // characters and leaves no tail, so the insertion is one "a".
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    const QStringView inserted = text.mid(head, text.size() - head - tail);
    const qsizetype fits =
        QuickNote::cutLength(inserted, std::max<qsizetype>(0, inserted.size() - over));
    QString kept = text.left(head).toString();
    kept += inserted.left(fits);
    kept += text.right(tail);
    return kept;
}

// Line ends as the editor would keep them: a Windows line end is one line break, not two.
QString unixLineEnds(QString text)
{
    // The pair has to go first: replacing lone carriage returns before it would turn one Windows
    // line end into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

// The text lives in QuickNote; this class keeps only the page's offsets into it, from m_pageStart
// up to but not including m_pageEnd, and the starts of the pages before. Edits build the whole new
// note and pass it to commit(), and the offsets must be brought in line with it, before or right
// after.
NotesViewModel::NotesViewModel(CountdownTimer &countdown, QuickNote &note, QObject *parent)
    : QObject(parent), m_countdown(countdown), m_note(note)
{
    connect(&note, &QuickNote::textChanged, this, [this] {
        // A change from elsewhere makes the old offsets meaningless, so the first page is shown.
        // During commit() the caller looks after the page, and jumping to the start would take the
        // user away from the edit.
        if (!m_committing)
            showPage({}, 0, pageEnd(m_note.text(), 0));
        emit noteChanged();
    });
    connect(&countdown, &CountdownTimer::remainingChanged, this, &NotesViewModel::countdownChanged);
    connect(&countdown, &CountdownTimer::runningChanged, this, &NotesViewModel::countdownChanged);
    showPage({}, 0, pageEnd(m_note.text(), 0));
}

QString NotesViewModel::note() const
{
    return m_note.text();
}

bool NotesViewModel::showsPlaceholder() const
{
    return m_note.text().isEmpty();
}

QString NotesViewModel::placeholder() const
{
    return tr("Write a quick note");
}

QString NotesViewModel::pageText() const
{
    return m_note.text().mid(m_pageStart, m_pageEnd - m_pageStart);
}

QString NotesViewModel::pageLabel() const
{
    if (m_earlierStarts.isEmpty() && m_pagesAfter == 0)
        return {};
    const qsizetype before = m_earlierStarts.size();
    // Two pages before and two after read "Part 3 of 5".
    return tr("Part %1 of %2").arg(before + 1).arg(before + 1 + m_pagesAfter);
}

bool NotesViewModel::hasPreviousPage() const
{
    return !m_earlierStarts.isEmpty();
}

bool NotesViewModel::hasNextPage() const
{
    return m_pagesAfter > 0;
}

bool NotesViewModel::editable() const
{
    return m_note.editable();
}

QString NotesViewModel::notice() const
{
    const QString most = QLocale().toString(QuickNote::maxLength);
    // The cut of the latest edit comes before the notice about loading, which shows again once an
    // edit fits.
    if (m_cut)
        return tr("Only part of the text fitted: a note holds at most %1 characters.").arg(most);
    switch (m_note.overflow()) {
    case QuickNote::Overflow::keptInFile:
        // Both values go in with one arg() call, so a percent sign and digit in the file's path
        // are not taken for a placeholder.
        return tr("This note was longer than %1 characters. Its beginning is here; the whole "
                  "note is kept in %2.")
            .arg(most, m_note.overflowFile());
    case QuickNote::Overflow::leftAsStored:
        return tr("This note is longer than %1 characters and could not be copied, so only its "
                  "beginning is shown and it cannot be edited here.")
            .arg(most);
    case QuickNote::Overflow::none:
        break;
    }
    return {};
}

QString NotesViewModel::label() const
{
    return m_countdown.label();
}

QVariantList NotesViewModel::presets() const
{
    QVariantList list;
    for (int minutes : presetMinutes)
        list.append(QVariantMap{{QStringLiteral("minutes"), minutes},
                                {QStringLiteral("label"), tr("%1 min").arg(minutes)}});
    return list;
}

QString NotesViewModel::startPauseText() const
{
    return m_countdown.running() ? tr("Pause") : tr("Start");
}

QString NotesViewModel::startPauseSymbol() const
{
    return m_countdown.running() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QColor NotesViewModel::accent() const
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void NotesViewModel::setNote(const QString &text)
{
    // Measured here because setText() shortens a long text without reporting it.
    setCut(text.size() > QuickNote::maxLength);
    m_note.setText(text);
}

void NotesViewModel::setPageText(const QString &text)
{
    if (!m_note.editable())
        return;
    const QString note = m_note.text();
    const QStringView page = QStringView(note).mid(m_pageStart, m_pageEnd - m_pageStart);
    // Text equal to the page is no edit, so the note and the cut notice stay as they are.
    if (text == page)
        return;
    // The length the note would have, less the limit: a note 3 characters short whose page grows
    // by 5 is 2 over.
    const qsizetype over = note.size() - page.size() + text.size() - QuickNote::maxLength;
    const QString kept = over > 0 ? withoutOverflow(page, text, over) : text;
    const QString edited = note.left(m_pageStart) + kept + note.mid(m_pageEnd);
    // Moved before commit(), whose signals run while the note is being set. The text after the
    // page is unchanged, so m_pagesAfter still holds.
    m_pageEnd = m_pageStart + kept.size();
    commit(edited);
    setCut(over > 0);
    // The editor shows what was kept once it is done with the edit in hand.
    if (over > 0)
        QMetaObject::invokeMethod(this, &NotesViewModel::pageChanged, Qt::QueuedConnection);
}

void NotesViewModel::paste(QQuickItem *editor)
{
    if (!editor)
        return;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    const int start = editor->property("selectionStart").toInt();
    const int end = editor->property("selectionEnd").toInt();
    insert(editor, std::min(start, end), std::max(start, end), text);
}

void NotesViewModel::dropText(QQuickItem *editor, int position, const QString &text)
{
    if (editor && !text.isEmpty())
        insert(editor, position, position, text);
}

void NotesViewModel::insert(QQuickItem *editor, int from, int to, QString text)
{
    if (!m_note.editable())
        return;
    const QString note = m_note.text();
    const qsizetype pageSize = m_pageEnd - m_pageStart;
    // Positions come from the editor and may lie outside the page. Limiting `from` first gives
    // `to` a valid range, so that 0 <= from <= to <= pageSize.
    from = int(std::clamp<qsizetype>(from, 0, pageSize));
    to = int(std::clamp<qsizetype>(to, from, pageSize));
    text = unixLineEnds(std::move(text));
    // The characters being replaced count as free: a note 10 short of its limit with 4 selected
    // has room for 14.
    const qsizetype room = QuickNote::maxLength - (note.size() - (to - from));
    const bool cut = text.size() > room;
    text.truncate(QuickNote::cutLength(text, room));
    // A page of 8000 characters with 100 replaced by 300 would hold 8200, over the 8192 allowed,
    // and goes through the note instead.
    if (pageSize - (to - from) + text.size() <= pageLength) {
        // The editor makes the change itself, so that undo takes it back.
        QMetaObject::invokeMethod(editor, "remove", Q_ARG(int, from), Q_ARG(int, to));
        QMetaObject::invokeMethod(editor, "insert", Q_ARG(int, from), Q_ARG(QString, text));
        // Set last: if the editor hands its change to setPageText() at once, that call sees a text
        // that already fits and clears the mark.
        setCut(cut);
        return;
    }
    // More than a page: into the note, and the editor turns to the page where it ends.
    const qsizetype caret = m_pageStart + from + text.size();
    const QString edited = note.left(m_pageStart + from) + text + note.mid(m_pageStart + to);
    commit(edited);
    QList<qsizetype> earlierStarts;
    qsizetype start = 0;
    qsizetype end = pageEnd(edited, 0);
    // Pages are divided anew from the start, up to the first that reaches the caret. A caret
    // exactly on a boundary stays at the end of the earlier page: with ends at 8192 and 16384,
    // caret 16384 gives the page starting at 8192.
    while (end < caret) {
        earlierStarts.append(start);
        start = end;
        end = pageEnd(edited, start);
    }
    showPage(earlierStarts, start, end);
    // Comes after showPage(), as the position counts from the start of the new page and would mean
    // another place in the old text.
    editor->setProperty("cursorPosition", int(caret - start));
    setCut(cut);
}

void NotesViewModel::previousPage()
{
    if (!hasPreviousPage())
        return;
    QList<qsizetype> earlierStarts = m_earlierStarts;
    const qsizetype start = earlierStarts.takeLast();
    // The page ends where the current one starts. Measuring it again could skip or repeat text,
    // because edits may have changed its length since it was left.
    showPage(earlierStarts, start, m_pageStart);
}

void NotesViewModel::nextPage()
{
    // The current start is added to the earlier ones, which is where previousPage() finds it; the
    // next page is measured on the note as it now reads.
    if (hasNextPage())
        showPage(m_earlierStarts + QList<qsizetype>{m_pageStart}, m_pageEnd,
                 pageEnd(m_note.text(), m_pageEnd));
}

void NotesViewModel::commit(const QString &text)
{
    // setText() emits textChanged before it returns, so the flag covers just that call.
    m_committing = true;
    m_note.setText(text);
    m_committing = false;
}

void NotesViewModel::showPage(const QList<qsizetype> &earlierStarts, qsizetype start, qsizetype end)
{
    m_earlierStarts = earlierStarts;
    m_pageStart = start;
    m_pageEnd = end;
    // Counted only when a page is shown, which spares each keystroke a walk through the rest of
    // the note.
    m_pagesAfter = pageCount(QStringView(m_note.text()).mid(end));
    emit pageChanged();
}

void NotesViewModel::setCut(bool cut)
{
    if (cut == m_cut)
        return;
    m_cut = cut;
    emit noticeChanged();
}

void NotesViewModel::choosePreset(int minutes)
{
    m_countdown.pause();
    // Limited in minutes before multiplying, so a huge value cannot overflow and a negative one
    // gives 0. The division rounds down, which keeps the result within maxSeconds.
    m_countdown.setRemaining(std::clamp(minutes, 0, CountdownTimer::maxSeconds / 60) * 60);
}

void NotesViewModel::startOrPause()
{
    // The countdown itself is asked, as no copy of its state is kept here that could fall behind.
    if (m_countdown.running())
        m_countdown.pause();
    else
        m_countdown.startTicking();
}

void NotesViewModel::editorClicked()
{
    emit keyboardWanted();
}

void NotesViewModel::editorDismissed()
{
    emit keyboardDone();
}
