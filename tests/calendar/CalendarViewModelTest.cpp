// SPDX-License-Identifier: GPL-3.0-or-later
// What the calendar tab shows: which hint, the cards' times and titles in both languages, and
// the join button's way to the desktop.
#include "calendar/CalendarViewModel.h"
#include "calendar/CalendarService.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>

#include <memory>

namespace {

// Drives the calendar view model through a real service that sits on a fake store. publish() moves
// the service's clock, loads and answers; the view then takes up the change, and a test reads its
// rows, hint and labels or calls join(), whose links end up in the fake workspace. The view gets
// its time and locale through setCalendar(), while the words come from the translator installed in
// the application, so a Spanish check has to switch both where a time is shown. Translators and
// environment variables belong to the whole process and are put back before a test ends.
class CalendarViewModelTest : public ::testing::Test
{
protected:
    CalendarViewModelTest()
    {
        view.setCalendar([this] { return now; }, QLocale("en_US"));
    }

    // The service publishes what the store answers.
    void publish(StoreAnswer answer)
    {
        // More than a minute has to pass between loads, or the service would ignore this one and
        // the store would have no query to answer.
        clock.t += 61;
        calendar.load();
        store.answer(std::move(answer));
    }

    // Takes a location because that is where these tests put the meeting link.
    static StoreEvent event(const QString &id, const QString &title, const QDateTime &start,
                            const QString &location = {})
    {
        StoreEvent made;
        made.identifier = id;
        made.title = title;
        made.start = start;
        made.location = location;
        return made;
    }

    // A missing row gives an empty map instead of a failed index, so a check on it fails by its
    // values and the test goes on.
    QVariantMap row(int i) const { return view.rows().value(i).toMap(); }

    // Handed to the view by a lambda that reads the member at each call. Only the view is given
    // this clock here.
    QDateTime now{QDate(2026, 3, 10), QTime(8, 30)};
    FakeCalendarStore store;
    FakeClock clock;
    FakeWorkspace workspace;
    // Built from the store and clock above, and the view from this service, so the order of these
    // members matters.
    CalendarService calendar{store, clock};
    CalendarViewModel view{calendar, &workspace};
};

const char *const accessHintEnglish = "Fenlo can't read any calendar.\nAdd an account in Online "
                                      "Accounts, or put .ics files in "
                                      "~/.local/share/fenlo/calendars.";
const char *const accessHintSpanish = "Fenlo no puede leer ningún calendario.\nAñade una cuenta "
                                      "en Cuentas en línea o pon archivos .ics en "
                                      "~/.local/share/fenlo/calendars.";

} // namespace

TEST_F(CalendarViewModelTest, HintUntilThereAreEventsAndTheAccessHintBeforeAll)
{
    // The expected hints name the default folder, which is shown only while this variable is
    // unset. The guard sets it again on every way out, a failed ASSERT included; a null value
    // means it was not set before and can stay unset.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        if (!dataHome.isNull())
            qputenv("XDG_DATA_HOME", dataHome);
    });
    QSignalSpy changed(&view, &CalendarViewModel::changed);
    // Before the first answer.
    EXPECT_TRUE(view.showsHint());
    EXPECT_EQ(view.hintSymbol(), "calendar");
    EXPECT_EQ(view.hintText(), "No events today or tomorrow.");

    publish({true, {event("a", "Standup", now.addSecs(600))}});
    EXPECT_FALSE(view.showsHint());
    EXPECT_EQ(view.rows().size(), 1);

    // The refusal replaces a list that had an event, so both the hint and the removal of the cards
    // are checked.
    publish({false, {}});
    EXPECT_TRUE(view.showsHint());
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_EQ(view.hintSymbol(), "calendar.badge.exclamationmark");
    EXPECT_EQ(view.hintText(), QString::fromUtf8(accessHintEnglish));

    // A granted answer without events must bring back the ordinary hint, not keep the one about
    // access.
    publish({true, {}});
    EXPECT_TRUE(view.showsHint());
    EXPECT_EQ(view.hintSymbol(), "calendar");
    // A lower bound: each of the three answers changes what is shown, and the view is free to
    // signal more than once for one of them.
    EXPECT_GE(changed.size(), 3);

    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    // Nothing was published since the translator went in, so the text has to be looked up when it
    // is asked for. The same goes for "Join" after the removal below.
    EXPECT_EQ(view.hintText(), QString::fromUtf8("No tienes eventos para hoy ni mañana."));
    EXPECT_EQ(view.joinText(), "Unirse");
    publish({false, {}});
    EXPECT_EQ(view.hintText(), QString::fromUtf8(accessHintSpanish));
    QCoreApplication::removeTranslator(&spanish);
    EXPECT_EQ(view.joinText(), "Join");
}

TEST_F(CalendarViewModelTest, AccessHintNamesTheFolderFenloReads)
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // Unlike the test above, this one also sets the variable, so it has to be unset again where it
    // was not set before.
    const auto restore = qScopeGuard([&] {
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
    });
    // One refusal serves all the cases: the folder is worked out from the environment each time
    // the hint is read.
    publish({false, {}});
    const QString home = QDir::homePath();
    // A path inside the home is shortened to ~, and the slash at the end of the home's "/data/"
    // does not turn into a double one. A path elsewhere is shown in full.
    const struct
    {
        QString dataHome;
        QString shown;
    } cases[] = {
        {QString(), "~/.local/share/fenlo/calendars"},
        {"/srv/data", "/srv/data/fenlo/calendars"},
        {home + "/data/", "~/data/fenlo/calendars"},
        {"relative/data", "~/.local/share/fenlo/calendars"}, // not absolute: not honoured
    };
    for (const auto &c : cases) {
        if (c.dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", c.dataHome.toUtf8());
        // Matching from the words before the path makes sure that nothing stands in front of it,
        // such as a home that was not shortened.
        EXPECT_TRUE(view.hintText().endsWith(" .ics files in " + c.shown + "."))
            << qPrintable(view.hintText());
    }
}

TEST_F(CalendarViewModelTest, TimeLabelsSayTheDayAndTheShortTimeInBothLanguages)
{
    const QDate today = now.date();
    const QDate tomorrow = today.addDays(1);
    // Local times around 10 March 2026, 8:30. There are only two day words: the date of the clock
    // gives the first, any other date the second.
    const struct
    {
        QDateTime start;
        bool allDay;
        const char *english;
        const char *spanish;
    } cases[] = {
        {{today, QTime(9, 41)}, false, "Today, 9:41 AM", "Hoy, 9:41"},
        {{today, QTime(21, 5)}, false, "Today, 9:05 PM", "Hoy, 21:05"},
        {{tomorrow, QTime(9, 5)}, false, "Tomorrow, 9:05 AM", "Mañana, 9:05"},
        {today.startOfDay(), true, "Today, all day", "Hoy, todo el día"},
        {tomorrow.startOfDay(), true, "Tomorrow, all day", "Mañana, todo el día"},
        // Still running from yesterday: not today, so the other day word.
        {{today.addDays(-1), QTime(22, 0)}, false, "Tomorrow, 10:00 PM", "Mañana, 22:00"},
    };
    const QLocale english("en_US");
    const QLocale spanishLocale("es_ES");
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    for (const auto &c : cases) {
        EventItem item{"id", "t", c.start, c.allDay, std::nullopt};
        // Any white space Qt's locale data puts before AM/PM reads as a space here.
        const auto spaced = [](QString text) {
            return text.replace(QChar(0x202f), u' ').replace(QChar(0xa0), u' ');
        };
        // No translator is installed yet, so the source text gives the English words and the
        // locale only the form of the time.
        EXPECT_EQ(spaced(CalendarViewRules::timeLabel(item, now, english)), c.english);
        QCoreApplication::installTranslator(&spanish);
        EXPECT_EQ(CalendarViewRules::timeLabel(item, now, spanishLocale),
                  QString::fromUtf8(c.spanish));
        QCoreApplication::removeTranslator(&spanish);
    }

    // Seconds are left out where the locale's short time has them.
    EventItem standup{"s", "Standup", {today, QTime(17, 50, 35)}, false, std::nullopt};
    EXPECT_EQ(CalendarViewRules::timeLabel(standup, now, QLocale::c()), "Today, 17:50");

    // The day follows the clock: after midnight yesterday's tomorrow is today.
    EventItem dentist{"d", "Dentist", {tomorrow, QTime(9, 5)}, false, std::nullopt};
    // The event is on 11 March and the clock now reads 0:01 on that day.
    EXPECT_TRUE(CalendarViewRules::timeLabel(dentist, {tomorrow, QTime(0, 1)}, english)
                    .startsWith("Today, "));
}

TEST_F(CalendarViewModelTest, CardsInOrderWithOneLineTitlesAndJoinOnlyWithALink)
{
    // The line break in the second title has to become a space, and the third, 5000 characters
    // long, has to be cut.
    publish({true,
             {
                 event("a", "Design review", {now.date(), QTime(9, 41)},
                       "https://us02web.zoom.us/j/812?pwd=Qb7x"),
                 event("b", "Lunch\nwith Ana", {now.date(), QTime(12, 0)}, "Quayside"),
                 event("c", QString(5000, QLatin1Char('x')), {now.date(), QTime(13, 0)}),
             }});
    ASSERT_EQ(view.rows().size(), 3);
    // Eleven characters reach just to the end of "9:41", which leaves out the locale's white space
    // before AM.
    EXPECT_EQ(row(0).value("time").toString().left(11), "Today, 9:41");
    EXPECT_EQ(row(0).value("title").toString(), "Design review");
    EXPECT_TRUE(row(0).value("canJoin").toBool());
    EXPECT_EQ(row(1).value("title").toString(), "Lunch with Ana");
    EXPECT_FALSE(row(1).value("canJoin").toBool());
    EXPECT_EQ(row(2).value("title").toString().size(), CalendarViewRules::titleCharacters);

    // A card without a link and an id that no card has are both ignored, without opening anything.
    view.join(row(1).value("id").toString());
    view.join("gone");
    EXPECT_TRUE(workspace.links.isEmpty());
    view.join(row(0).value("id").toString());
    EXPECT_EQ(workspace.links, QList<QUrl>{QUrl("https://us02web.zoom.us/j/812?pwd=Qb7x")});
    // A meeting goes out as a link; the workspace's other list has to stay empty.
    EXPECT_TRUE(workspace.opened.isEmpty());

    // A view may be built without a workspace. Its join() then does nothing, so the count stays at
    // the one link from before.
    CalendarViewModel withoutDesktop(calendar, nullptr);
    withoutDesktop.join(row(0).value("id").toString());
    EXPECT_EQ(workspace.links.size(), 1);
}

// The column of times is as wide as the widest label the locale can give, as the view draws
// it: "Tomorrow, 12:00 AM" was cut at a fixed width in English, not in Spanish.
TEST_F(CalendarViewModelTest, TheTimeColumnHoldsTheWidestLabelInBothLanguages)
{
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Fenlo\n"
                      "TabularDigits { pixelSize: 12; weight: Font.Medium }",
                      QUrl("qrc:/LabelProbe.qml"));
    const auto drawnWidth = [&](const QString &text) {
        // The caller owns what the component creates, so each probe is deleted after measuring. If
        // creation fails the width is -1.
        std::unique_ptr<QObject> label(component.createWithInitialProperties({{"text", text}}));
        auto *item = qobject_cast<QQuickItem *>(label.get());
        return item ? item->implicitWidth() : -1.0;
    };
    // Needed before the comparisons below: a broken probe would measure -1 for every label and fit
    // any column.
    ASSERT_GT(drawnWidth("Today, 9:41 AM"), 0) << qPrintable(component.errorString());

    const QDate tomorrow = now.date().addDays(1);
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    for (const char *language : {"en_US", "es_ES"}) {
        SCOPED_TRACE(language);
        if (QLatin1String(language) == QLatin1String("es_ES"))
            QCoreApplication::installTranslator(&spanish);
        // Set again for each language so that the column is measured with the same locale and
        // words as the labels.
        view.setCalendar([this] { return now; }, QLocale(QString::fromLatin1(language)));
        const qreal column = view.timeWidth();
        // These hours give two-digit times on both sides of noon in English, with 0:00 as "12:00
        // AM". The date is tomorrow because its word is the longer one in both languages.
        for (const int hour : {0, 11, 12, 23}) {
            publish({true, {event("e", "Event", QDateTime(tomorrow, QTime(hour, 0)))}});
            const QString label = row(0)["time"].toString();
            EXPECT_LE(drawnWidth(label), column) << qPrintable(label);
        }
    }
    QCoreApplication::removeTranslator(&spanish);
}
