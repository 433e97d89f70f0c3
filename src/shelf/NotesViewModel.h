#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class CountdownTimer;
class QuickNote;

// What the notes tab shows and does: the note with its placeholder, and the countdown's
// column with its presets and start/pause button.
class NotesViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY noteChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString label READ label NOTIFY countdownChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString startPauseText READ startPauseText NOTIFY countdownChanged)
    Q_PROPERTY(QString startPauseSymbol READ startPauseSymbol NOTIFY countdownChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)

public:
    static constexpr int presetMinutes[] = {5, 15, 25};

    NotesViewModel(CountdownTimer &countdown, QuickNote &note, QObject *parent = nullptr);

    QString note() const;
    bool showsPlaceholder() const;
    QString placeholder() const;
    QString label() const;
    // One entry a preset, in order: minutes, label ("5 min").
    QVariantList presets() const;
    QString startPauseText() const;
    QString startPauseSymbol() const;
    // The desktop's selection colour stands in for the accent colour.
    QColor accent() const;

    Q_INVOKABLE void setNote(const QString &text);
    // Stops the countdown and sets the preset's time; the user starts it.
    Q_INVOKABLE void choosePreset(int minutes);
    Q_INVOKABLE void startOrPause();
    // The editor was clicked: typing needs the keyboard, which the panel never gets unasked.
    Q_INVOKABLE void editorClicked();
    // Escape in the editor: the keyboard goes back to where it was.
    Q_INVOKABLE void editorDismissed();

signals:
    void noteChanged();
    void countdownChanged();
    void keyboardWanted();
    void keyboardDone();

private:
    CountdownTimer &m_countdown;
    QuickNote &m_note;
};
