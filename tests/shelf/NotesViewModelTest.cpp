// The notes tab's texts and the note's way into the preferences store.
#include "shelf/CountdownTimer.h"
#include "shelf/NotesViewModel.h"
#include "shelf/QuickNote.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// What another process would read from the file right now.
QVariant onDisk(const QTemporaryDir &dir)
{
    return QSettings(dir.filePath("fenlo.ini"), QSettings::IniFormat).value("fenlo.note");
}

} // namespace

TEST(NotesViewModelTest, TextsInBothLanguages)
{
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    QTemporaryDir dir;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    CountdownTimer countdown(timers, clock, sound);
    QuickNote note(store, timers);
    NotesViewModel view(countdown, note);

    const auto presetLabels = [&] {
        QStringList labels;
        for (const QVariant &preset : view.presets())
            labels << QString::number(preset.toMap().value("minutes").toInt()) + "=" +
                          preset.toMap().value("label").toString();
        return labels;
    };
    EXPECT_EQ(view.placeholder(), "Write a quick note");
    EXPECT_EQ(view.startPauseText(), "Start");
    EXPECT_EQ(presetLabels(), (QStringList{"5=5 min", "15=15 min", "25=25 min"}));
    EXPECT_TRUE(view.accent().isValid());

    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(view.placeholder(), QString::fromUtf8("Escribe una nota rápida"));
    EXPECT_EQ(view.startPauseText(), "Iniciar");
    countdown.startTicking();
    EXPECT_EQ(view.startPauseText(), "Pausar");
    EXPECT_EQ(presetLabels(), (QStringList{"5=5 min", "15=15 min", "25=25 min"}));
    QCoreApplication::removeTranslator(&spanish);
}

TEST(NotesViewModelTest, NoteIsReadFromTheStoreAndPlaceholderShowsOnlyWhenEmpty)
{
    const struct
    {
        QVariant stored;
        const char *note;
    } cases[] = {
        {QVariant(), ""},
        {QString("milk\neggs"), "milk\neggs"},
        {QString(""), ""},
        // Only a text is a note.
        {QStringList{"a", "b"}, ""},
        {42, ""},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
        if (c.stored.isValid())
            store.setValue("fenlo.note", c.stored);
        FakeTimers timers;
        FakeClock clock;
        FakeSound sound;
        CountdownTimer countdown(timers, clock, sound);
        QuickNote note(store, timers);
        NotesViewModel view(countdown, note);
        EXPECT_EQ(view.note(), QString::fromUtf8(c.note)) << c.stored.toString().toStdString();
        EXPECT_EQ(view.showsPlaceholder(), view.note().isEmpty());
    }

    QTemporaryDir dir;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    FakeTimers timers;
    QuickNote note(store, timers);
    FakeClock clock;
    FakeSound sound;
    CountdownTimer countdown(timers, clock, sound);
    NotesViewModel view(countdown, note);
    QSignalSpy changed(&view, &NotesViewModel::noteChanged);
    view.setNote("x");
    EXPECT_FALSE(view.showsPlaceholder());
    view.setNote("");
    EXPECT_TRUE(view.showsPlaceholder());
    EXPECT_EQ(changed.size(), 2);
}

TEST(NotesViewModelTest, EditsReachTheFileAfterAPauseInTypingOrAtOnceOnFlush)
{
    QTemporaryDir dir;
    FakeTimers timers;
    {
        QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
        QuickNote note(store, timers);
        for (const char *text : {"h", "he", "hel", "hell", "hello"}) {
            note.setText(QString::fromLatin1(text));
            timers.advance(0.2);
        }
        EXPECT_FALSE(onDisk(dir).isValid()) << "still typing";
        timers.advance(0.3);
        EXPECT_EQ(onDisk(dir), "hello");

        note.setText(QString::fromUtf8("hello wörld ✓"));
        note.flush();
        EXPECT_EQ(onDisk(dir), QString::fromUtf8("hello wörld ✓"));

        // The last edit goes out when the note goes, with its timer still waiting.
        note.setText("bye");
    }
    EXPECT_EQ(onDisk(dir), "bye");
    timers.advance(1);

    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    QuickNote again(store, timers);
    EXPECT_EQ(again.text(), "bye");
}
