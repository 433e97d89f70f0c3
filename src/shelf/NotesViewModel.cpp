#include "shelf/NotesViewModel.h"

#include "shelf/CountdownTimer.h"
#include "shelf/QuickNote.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

NotesViewModel::NotesViewModel(CountdownTimer &countdown, QuickNote &note, QObject *parent)
    : QObject(parent), m_countdown(countdown), m_note(note)
{
    connect(&note, &QuickNote::textChanged, this, &NotesViewModel::noteChanged);
    connect(&countdown, &CountdownTimer::remainingChanged, this,
            &NotesViewModel::countdownChanged);
    connect(&countdown, &CountdownTimer::runningChanged, this, &NotesViewModel::countdownChanged);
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
    m_note.setText(text);
}

void NotesViewModel::choosePreset(int minutes)
{
    m_countdown.pause();
    m_countdown.setRemaining(std::clamp(minutes, 0, CountdownTimer::maxSeconds / 60) * 60);
}

void NotesViewModel::startOrPause()
{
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
