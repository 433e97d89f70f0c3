// SPDX-License-Identifier: GPL-3.0-or-later
// The notes tab's texts and the note's way into the preferences store.
#include "shelf/CountdownTimer.h"
#include "shelf/NotesViewModel.h"
#include "shelf/QuickNote.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// What another process would read from the file right now.
QVariant onDisk(const QTemporaryDir &dir)
{
    // A key that is absent comes back as an invalid QVariant, which lets a test tell "nothing
    // written yet" from a stored empty note.
    return QSettings(dir.filePath("fenlo.ini"), QSettings::IniFormat).value("fenlo.note");
}

// Lines "line 1", "line 2"… of `count` lines.
QString numberedLines(int count)
{
    // The last line ends in a break too, so the paging test can ask that every page, the last one
    // included, end with a line break. 2000 lines come to 42893 characters.
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QString("line %1 of the note\n").arg(i);
    return text;
}

// `length` characters with neither a space nor a line break, the text the editor lays out
// slowest, with a character of two code units wherever a cut every 1024 would split one.
QString unbrokenRun(qsizetype length)
{
    QString text(length, u'x');
    // Puts a pair at 1023 and 1024, the next at 2047 and 2048, and so on, so a cut after 1024
    // units falls between the halves. The bound leaves out a pair that would run past the end: a
    // length of 1024 gets none, a length of 1025 gets one.
    for (qsizetype at = 1023; at + 1 < length; at += 1024) {
        text[at] = QChar(0xd83d); // 😀
        text[at + 1] = QChar(0xde00);
    }
    return text;
}

// The notes tab's view, in a window of the panel's size.
struct NotesTab
{
    NotesTab()
    {
        engine.addImportPath("qrc:/");
        // The component loads the view from its address as it is made, so the import path has to
        // be set on the engine first. A plain member would be built before this body runs and
        // would load without that path.
        component = std::make_unique<QQmlComponent>(&engine, QUrl("qrc:/Fenlo/shelf/NotesView.qml"));
        window.resize(640, 162);
    }
    // Builds the view over `model` and draws its first frame, as opening the tab does.
    bool open(NotesViewModel &model)
    {
        // The model goes in as an initial property, so it is there before the view's bindings
        // first run. Only a pointer is handed over: the model must outlive this view, which is why
        // the tests declare the model before the tab.
        view.reset(qobject_cast<QQuickItem *>(
            component->createWithInitialProperties({{"model", QVariant::fromValue(&model)}})));
        if (!view) {
            error = component->errorString();
            return false;
        }
        // This sets only the visual parent, without which the item would not be drawn; the
        // unique_ptr still owns it.
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(640, 162));
        window.show();
        // grabWindow() renders the scene before it returns, so laying out the text and drawing the
        // first frame both fall inside the time a test measures around open().
        window.grabWindow();
        editor = view->findChild<QQuickItem *>("noteEditor");
        // A view without an item named noteEditor counts as not opened as well; error stays empty
        // in that case, since the component itself loaded.
        return editor;
    }
    QString editorText() const { return editor->property("text").toString(); }

    // Members go in reverse order of declaration: the view first, then the window that shows it,
    // then the component and the engine that made it. Keep the engine first.
    QQmlEngine engine;
    std::unique_ptr<QQmlComponent> component;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
    // Borrowed from the view, which owns it as a descendant; it is valid only as long as that view
    // lives.
    QQuickItem *editor = nullptr;
    QString error;
};

} // namespace

TEST(NotesViewModelTest, TextsInBothLanguages)
{
    // The fakes stand before the objects that are given them, here and in the other tests, so they
    // are destroyed after them.
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    QTemporaryDir dir;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    CountdownTimer countdown(timers, clock, sound);
    QuickNote note(store, timers);
    NotesViewModel view(countdown, note);

    // Asks the view again on each call, so the same lambda gives the labels in whichever language
    // is installed at that moment. An entry joins both values: 5 minutes labelled "5 min" gives
    // "5=5 min".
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
    // From here the view already built must answer in Spanish; no new one is made.
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(view.placeholder(), QString::fromUtf8("Escribe una nota rápida"));
    EXPECT_EQ(view.startPauseText(), "Iniciar");
    countdown.startTicking();
    EXPECT_EQ(view.startPauseText(), "Pausar");
    // Spanish shortens minutes to "min" as well, so the expected labels are the same as in
    // English.
    EXPECT_EQ(presetLabels(), (QStringList{"5=5 min", "15=15 min", "25=25 min"}));
    // The text is 10000 characters of short lines and then maxLength more, so it is 10000 too
    // long. That raises the notice and also leaves a note of several pages, which the page label
    // needs.
    view.setNote(QString("line\n").repeated(2000) + QString(QuickNote::maxLength, u'x'));
    EXPECT_TRUE(view.notice().startsWith(QString::fromUtf8("Solo ha cabido parte del texto")))
        << view.notice().toStdString();
    EXPECT_TRUE(view.pageLabel().startsWith("Parte 1 de ")) << view.pageLabel().toStdString();
    // The translator is installed for the whole application, and other tests in this process
    // compare English texts.
    QCoreApplication::removeTranslator(&spanish);
}

TEST(NotesViewModelTest, NoteIsReadFromTheStoreAndPlaceholderShowsOnlyWhenEmpty)
{
    const struct
    {
        // An invalid value stands for a store without the key. The number 42 would become the text
        // "42" through QVariant::toString(), so expecting an empty note shows that the type is
        // checked and not merely converted.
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
        // Skipping the write keeps "no key" a different case from the stored empty string.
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
    // The note starts empty, so both calls are real changes, "" to "x" and "x" to "", and each
    // must signal once.
    EXPECT_EQ(changed.size(), 2);
}

TEST(NotesViewModelTest, EditsReachTheFileAfterAPauseInTypingOrAtOnceOnFlush)
{
    QTemporaryDir dir;
    FakeTimers timers;
    {
        QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
        QuickNote note(store, timers);
        // Each edit comes 0.2 s after the one before, too soon for the pause of half a second, so
        // each must put the write off again.
        for (const char *text : {"h", "he", "hel", "hell", "hello"}) {
            note.setText(QString::fromLatin1(text));
            timers.advance(0.2);
        }
        EXPECT_FALSE(onDisk(dir).isValid()) << "still typing";
        // "hello" was set 0.2 s ago; 0.3 s more makes the half second. Only 1.3 s have passed
        // since the first edit, so it is the pause that writes here and not the two-second limit.
        timers.advance(0.3);
        EXPECT_EQ(onDisk(dir), "hello");

        note.setText(QString::fromUtf8("hello wörld ✓"));
        // No time is advanced between the edit and the check, so only flush() can have written it.
        // The accented letter and the tick show that text beyond ASCII survives the store.
        note.flush();
        EXPECT_EQ(onDisk(dir), QString::fromUtf8("hello wörld ✓"));

        // The last edit goes out when the note goes, with its timer still waiting.
        note.setText("bye");
    }
    EXPECT_EQ(onDisk(dir), "bye");
    // The timers were declared outside the block and outlive the note. Going past the delay shows
    // that the write still waiting when the note was destroyed does no harm afterwards.
    timers.advance(1);

    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    QuickNote again(store, timers);
    EXPECT_EQ(again.text(), "bye");
}

// Seven characters a second never pause for half a second; a kill must not take them all.
TEST(NotesViewModelTest, SteadyTypingIsWrittenEveryTwoSecondsAtTheLatest)
{
    QTemporaryDir dir;
    FakeTimers timers;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    QuickNote note(store, timers);
    QString typed;
    for (int key = 0; key < 105; ++key) {
        typed += QChar(u'a' + key % 26);
        note.setText(typed);
        // A seventh of a second is about 143 ms, so the half-second pause never comes and only the
        // limit on the total delay can cause a write. The 105 keys take 15 seconds.
        timers.advance(1.0 / 7);
        const QString stored = onDisk(dir).toString();
        // Before the first write the stored text is empty, and every text starts with that.
        // Afterwards it must be an earlier state of what was typed, without gaps or mixed edits.
        EXPECT_TRUE(typed.startsWith(stored)) << key;
        // Two seconds of typing are fourteen keys.
        EXPECT_GE(stored.size(), typed.size() - 15) << "more than two seconds behind at " << key;
    }
}

TEST(NotesViewModelTest, AStoredNoteTooLongIsCutOnlyOnceItIsKeptWholeInAFile)
{
    QTemporaryDir dir;
    // The cut below is expected one short of maxLength, so a pair has to lie across that limit.
    // That holds only while maxLength is a multiple of 1024, the spacing of the pairs.
    const QString whole = unbrokenRun(QuickNote::maxLength + 5000);
    // The temporary settings object writes its file as it is destroyed at the end of this
    // statement, before the store below opens it.
    QSettings(dir.filePath("fenlo.ini"), QSettings::IniFormat).setValue("fenlo.note", whole);

    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    FakeTimers timers;
    QuickNote note(store, timers);
    EXPECT_EQ(note.overflow(), QuickNote::Overflow::keptInFile);
    EXPECT_TRUE(note.editable());
    // Never half of a character of two code units.
    EXPECT_EQ(note.text(), whole.left(QuickNote::maxLength - 1));
    // No timer has been advanced: the shortened text is put in the store while the note is
    // constructed, not after a pause.
    EXPECT_EQ(onDisk(dir).toString(), note.text());
    QFile kept(note.overflowFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << note.overflowFile().toStdString();
    // The copy goes into the folder of the settings file itself.
    EXPECT_EQ(QFileInfo(kept).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), whole);
    // A note is private, so its copy must not be readable by the group or by others.
    EXPECT_FALSE(kept.permissions().testAnyFlags(QFile::ReadOther | QFile::ReadGroup));

    FakeClock clock;
    FakeSound sound;
    CountdownTimer countdown(timers, clock, sound);
    NotesViewModel view(countdown, note);
    EXPECT_TRUE(view.notice().contains(note.overflowFile())) << view.notice().toStdString();

    // Started again, the note is the cut one, and nothing more is copied.
    QSettings again(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    QuickNote reread(again, timers);
    // What is stored now fits within maxLength, so reading it again finds nothing to cut.
    EXPECT_EQ(reread.overflow(), QuickNote::Overflow::none);
    EXPECT_EQ(reread.text(), note.text());
    EXPECT_EQ(QDir(dir.path()).entryList({"note-*"}, QDir::Files).size(), 1);
}

TEST(NotesViewModelTest, WithNowhereToCopyItALongStoredNoteStaysAsItIsAndTakesNoEdits)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(folder));
    // One line is 7 characters. The division may round away up to 6, and the ten extra lines add
    // 70, so the text is 64 to 70 characters too long whatever maxLength is.
    const QString whole = QString("a line\n").repeated(QuickNote::maxLength / 7 + 10);
    QSettings(folder + "/fenlo.ini", QSettings::IniFormat).setValue("fenlo.note", whole);

    // The store has read its file, and then its folder goes: no copy can be written beside it.
    QSettings store(folder + "/fenlo.ini", QSettings::IniFormat);
    // Renaming keeps the settings file itself, so its content can be checked in the new place at
    // the end.
    ASSERT_TRUE(QDir().rename(folder, dir.filePath("moved")));
    FakeTimers timers;
    {
        QuickNote note(store, timers);
        EXPECT_EQ(note.overflow(), QuickNote::Overflow::leftAsStored);
        EXPECT_FALSE(note.editable());
        // Only the part that fits is shown. Plain ASCII has no pair to keep whole, so here the cut
        // is at exactly maxLength.
        EXPECT_EQ(note.text(), whole.left(QuickNote::maxLength));
        note.setText("typed over it");
        EXPECT_EQ(note.text(), whole.left(QuickNote::maxLength));

        FakeClock clock;
        FakeSound sound;
        CountdownTimer countdown(timers, clock, sound);
        NotesViewModel view(countdown, note);
        EXPECT_FALSE(view.editable());
        EXPECT_FALSE(view.notice().isEmpty());
        // A waiting edit goes out after half a second, and another chance comes when the note is
        // destroyed at the end of this block. The refused edit gets both before the file is
        // checked.
        timers.advance(1);
    }
    EXPECT_EQ(QSettings(dir.filePath("moved/fenlo.ini"), QSettings::IniFormat).value("fenlo.note"),
              whole);
    EXPECT_TRUE(QDir(dir.filePath("moved")).entryList({"note-*"}, QDir::Files).isEmpty());
}

TEST(NotesViewModelTest, ALongNoteIsTurnedThroughPageByPageAndEditedInPlace)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    CountdownTimer countdown(timers, clock, sound);
    QuickNote note(store, timers);
    NotesViewModel view(countdown, note);

    // The run without line breaks is 10 characters longer than three pages. A cut that steps back
    // by one to keep a pair whole moves a character on to the next page, which still leaves just
    // four pages.
    const struct
    {
        const char *what;
        QString note;
        int pages;
    } cases[] = {
        {"empty", "", 1},
        {"one page exactly", QString(NotesViewModel::pageLength, u'y'), 1},
        {"lines", numberedLines(2000), 6},
        {"no line break", unbrokenRun(3 * NotesViewModel::pageLength + 10), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view.setNote(c.note);
        // Setting the note shows its first page, so the list starts there and the loop adds the
        // rest.
        QStringList pages{view.pageText()};
        EXPECT_FALSE(view.hasPreviousPage());
        while (view.hasNextPage()) {
            view.nextPage();
            pages << view.pageText();
        }
        // Joined without a separator, the pages must give back the note exactly: nothing lost,
        // repeated or added where they meet.
        EXPECT_EQ(pages.join(QString()), c.note);
        EXPECT_EQ(pages.size(), c.pages);
        for (const QString &page : pages) {
            EXPECT_LE(page.size(), NotesViewModel::pageLength);
            // 0xd83d is the first half of the pairs that unbrokenRun() places; a page ending in it
            // would have been cut inside a character.
            EXPECT_FALSE(page.endsWith(QChar(0xd83d))) << "a character split between pages";
            if (c.note.contains('\n'))
                EXPECT_TRUE(page.endsWith('\n')) << "pages are whole lines";
        }
        // The loop stopped on the last page, so its number equals the count, and arg() fills both
        // places with it: "Part 6 of 6". A note of one page has no label.
        EXPECT_EQ(view.pageLabel(),
                  c.pages == 1 ? QString() : QString("Part %1 of %1").arg(c.pages));
        // The last page is on show, so going back starts at the one before it. With a single page
        // i starts at -1 and the loop does not run, which needs a signed index.
        for (qsizetype i = pages.size() - 2; i >= 0; --i) {
            view.previousPage();
            EXPECT_EQ(view.pageText(), pages[i]);
        }
        EXPECT_FALSE(view.hasPreviousPage());
    }

    // Typing on the second page changes the note there, and nowhere else.
    view.setNote(numberedLines(2000));
    const QString before = note.text();
    view.nextPage();
    ASSERT_EQ(view.pageLabel(), "Part 2 of 6");
    const QString page = view.pageText();
    // The page's first line is replaced by the shorter "new", so the page stays within its limit
    // and the later text of the note moves.
    const QString edited = "new\n" + page.mid(page.indexOf('\n') + 1);
    view.setPageText(edited);
    // Each line carries its own number, so the page's text occurs once in the note and indexOf()
    // finds its true start.
    const qsizetype start = before.indexOf(page);
    EXPECT_EQ(note.text(), before.left(start) + edited + before.mid(start + page.size()));
    EXPECT_EQ(view.pageLabel(), "Part 2 of 6");
    // The edit made the page shorter. Leaving it and coming back must show just the edited text,
    // not a page filled up again with lines from the third.
    view.nextPage();
    view.previousPage();
    EXPECT_EQ(view.pageText(), edited);

    // The note changed from elsewhere: its first page shows.
    note.setText("short");
    EXPECT_EQ(view.pageText(), "short");
    EXPECT_EQ(view.pageLabel(), QString());
}

TEST(NotesViewModelTest, TypingPastTheLongestNoteKeepsWhatFitsAndSaysSo)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    CountdownTimer countdown(timers, clock, sound);
    QuickNote note(store, timers);
    NotesViewModel view(countdown, note);
    QSignalSpy notices(&view, &NotesViewModel::noticeChanged);

    // Full to the last character but three, the note's first page begins "ab".
    view.setNote("ab\n" + QString(QuickNote::maxLength - 6, u'z'));
    ASSERT_TRUE(view.notice().isEmpty());
    const QString page = view.pageText();
    // Five characters are typed between "a" and "b". With room for three, "123" stays and "45" is
    // dropped. The loss must fall on the new text, not on the end of the note.
    view.setPageText("a12345" + page.mid(1));
    EXPECT_EQ(note.text().size(), QuickNote::maxLength);
    EXPECT_TRUE(note.text().startsWith("a123b\n")) << "what was typed loses its end";
    EXPECT_TRUE(note.text().endsWith("zzz")) << "the rest of the note stays";
    EXPECT_TRUE(view.notice().startsWith("Only part of the text fitted: a note holds at most"))
        << view.notice().toStdString();
    // The spy is made only after setPageText() has returned, so the signal it waits for has to
    // come later, from the event loop.
    QSignalSpy pageChanges(&view, &NotesViewModel::pageChanged);
    EXPECT_TRUE(pageChanges.wait(1000)) << "the editor is given what was kept";

    // Room again after a deletion: the next edit fits, and the notice goes.
    view.setPageText(view.pageText().mid(3));
    EXPECT_TRUE(view.notice().isEmpty());
    // One signal when the notice appeared and one when it went; the first setNote() fitted and
    // must not have signalled.
    EXPECT_EQ(notices.size(), 2);

    // One unit of room: an emoji typed before another does not fit, and leaves it whole.
    view.setNote(QString::fromUtf8("x😀") + QString(QuickNote::maxLength - 4, u'z'));
    const QString full = note.text();
    // The two emoji share their first code unit, 0xd83d, and differ only in the second. A
    // comparison unit by unit would see the change start inside a character, and filling the one
    // free unit would leave half of one. The note must stay as it was.
    view.setPageText(QString::fromUtf8("x😁😀") + view.pageText().mid(3));
    EXPECT_EQ(note.text(), full);
}

// A note of ten megabytes once froze the tab for minutes: it is cut when read, and the editor
// holds one page of it.
TEST(NotesViewModelTest, TheTabOpensWithATenMegabyteNoteWithinASecond)
{
    QTemporaryDir dir;
    const QString whole = unbrokenRun(10 * 1024 * 1024);
    QSettings(dir.filePath("fenlo.ini"), QSettings::IniFormat).setValue("fenlo.note", whole);
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    CountdownTimer countdown(timers, clock, sound);

    // The store has already read its file, so this time covers what the note and the model do with
    // the text, not the parsing of the settings.
    QElapsedTimer read;
    read.start();
    QuickNote note(store, timers);
    NotesViewModel model(countdown, note);
    const qint64 readTime = read.elapsed();

    // What opening the tab costs with no note at all, for comparison.
    QSettings emptyStore(dir.filePath("empty.ini"), QSettings::IniFormat);
    QuickNote emptyNote(emptyStore, timers);
    NotesViewModel emptyModel(countdown, emptyNote);
    NotesTab emptyTab;
    QElapsedTimer opened;
    opened.start();
    ASSERT_TRUE(emptyTab.open(emptyModel)) << emptyTab.error.toStdString();
    const qint64 emptyOpenTime = opened.elapsed();

    NotesTab tab;
    opened.restart();
    ASSERT_TRUE(tab.open(model)) << tab.error.toStdString();
    const qint64 openTime = opened.elapsed();
    std::printf("a 10 MB note: read, copied aside and cut in %lld ms; the tab opened in %lld ms "
                "(%lld ms without a note)\n",
                readTime, openTime, emptyOpenTime);
    // Only the long note's time has a limit; the time without a note is printed for comparison and
    // not checked.
    EXPECT_LE(openTime, 1000);
    EXPECT_EQ(tab.editorText(), model.pageText());
    EXPECT_TRUE(model.pageLabel().startsWith("Part 1 of ")) << model.pageLabel().toStdString();
    EXPECT_TRUE(model.notice().contains(note.overflowFile()));
    auto *footer = tab.view->findChild<QQuickItem *>("noteFooter");
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());

    // Turning a page lays out one page.
    opened.restart();
    model.nextPage();
    // Draws the new page before the clock is read; otherwise its layout could fall outside the
    // measured time.
    tab.window.grabWindow();
    EXPECT_LE(opened.elapsed(), 1000);
    EXPECT_EQ(tab.editorText(), model.pageText());
}

TEST(NotesViewModelTest, PastesAndDropsAreCutToTheRoomLeftAndNeverFillTheEditor)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    FakeTimers timers;
    FakeClock clock;
    FakeSound sound;
    CountdownTimer countdown(timers, clock, sound);
    QuickNote note(store, timers);
    NotesViewModel model(countdown, note);
    NotesTab tab;
    ASSERT_TRUE(tab.open(model)) << tab.error.toStdString();
    // Key events sent to the window go to the item with the active focus, so without this the
    // shortcuts below would not reach the editor.
    tab.editor->forceActiveFocus();
    ASSERT_TRUE(tab.editor->hasActiveFocus());
    const auto paste = [&](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&tab.window, Qt::Key_V, Qt::ControlModifier);
    };

    // A short paste is the editor's own edit: undo takes it back.
    paste("milk\r\neggs");
    // The Windows line ending on the clipboard must arrive in the note as a single line break.
    EXPECT_EQ(note.text(), "milk\neggs");
    EXPECT_TRUE(model.notice().isEmpty());
    QTest::keyClick(&tab.window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(note.text(), "");

    // Ten megabytes: the note takes what fits, the editor the page where the paste ends.
    QGuiApplication::clipboard()->setText(unbrokenRun(10 * 1024 * 1024));
    QElapsedTimer pasted;
    pasted.start();
    QTest::keyClick(&tab.window, Qt::Key_V, Qt::ControlModifier);
    tab.window.grabWindow();
    const qint64 pasteTime = pasted.elapsed();
    std::printf("a 10 MB paste took %lld ms\n", pasteTime);
    EXPECT_LE(pasteTime, 1000);
    // The note was empty, so the text is cut at the limit itself, where a pair lies across it; the
    // whole pair is left out.
    EXPECT_EQ(note.text().size(), QuickNote::maxLength - 1) << "cut before half a character";
    EXPECT_LE(tab.editorText().size(), NotesViewModel::pageLength);
    EXPECT_EQ(tab.editorText(), model.pageText());
    // The paste ends on the last page, so that page is shown, with the cursor after the last
    // character kept.
    EXPECT_FALSE(model.hasNextPage());
    EXPECT_EQ(tab.editor->property("cursorPosition").toInt(), tab.editorText().size());
    EXPECT_TRUE(model.notice().startsWith("Only part of the text fitted")) << model.notice().toStdString();

    // Full: a drop adds nothing, and says so.
    model.setNote("");
    model.dropText(tab.editor, 0, "dropped");
    EXPECT_EQ(note.text(), "dropped");
    EXPECT_TRUE(model.notice().isEmpty());
    // Exactly maxLength fits without a notice, so the one expected below comes from the drop. The
    // drop lands inside the text, at 3, and must not push characters off the end to make room.
    model.setNote(QString(QuickNote::maxLength, u'q'));
    model.dropText(tab.editor, 3, "more");
    EXPECT_EQ(note.text(), QString(QuickNote::maxLength, u'q'));
    EXPECT_FALSE(model.notice().isEmpty());
}
