// SPDX-License-Identifier: GPL-3.0-or-later

#include "calendar/CalendarViewModel.h"

#include "calendar/CalendarFolder.h"
#include "calendar/CalendarService.h"
#include "common/OutsideText.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QTextLayout>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Not named tr: inside the class that name is QObject's, with the class as its context.
QString viewText(const char *text)
{
    // The context must match the one given to QT_TRANSLATE_NOOP at the callers, or the lookup
    // falls back to the source text.
    return QCoreApplication::translate("CalendarView", text);
}

// The locale's short time without seconds, which some locales (C among them) put in it.
QString shortTime(const QLocale &locale)
{
    // Takes the separator along with the seconds: "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP"
    // becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?(\\.z+)?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

} // namespace

namespace CalendarViewRules {

QString timeLabel(const EventItem &event, const QDateTime &now, const QLocale &locale)
{
    // Both times are turned to local time before their dates are compared, so an event stored in
    // another zone is filed under the user's own day.
    const QDateTime start = event.start.toLocalTime();
    // Any day but today reads as tomorrow: the window ends with tomorrow, and an event still
    // running from yesterday is listed too.
    const bool today = start.date() == now.toLocalTime().date();
    if (event.isAllDay) {
        return today ? viewText(QT_TRANSLATE_NOOP("CalendarView", "Today, all day"))
                     : viewText(QT_TRANSLATE_NOOP("CalendarView", "Tomorrow, all day"));
    }
    const QString time = locale.toString(start.time(), shortTime(locale));
    return (today ? viewText(QT_TRANSLATE_NOOP("CalendarView", "Today, %1"))
                  : viewText(QT_TRANSLATE_NOOP("CalendarView", "Tomorrow, %1")))
        .arg(time);
}

QString titleText(const QString &title)
{
    // Cut before oneLine(), so a very long title is not worked through whole. The limit counts
    // UTF-16 units, so a character outside the basic plane uses two.
    qsizetype end = std::min(title.size(), titleCharacters);
    // Never half a surrogate pair.
    if (end < title.size() && end > 0 && title.at(end - 1).isHighSurrogate())
        --end;
    return OutsideText::oneLine(title.left(end));
}

QStringList possibleTimeLabels(const QLocale &locale)
{
    QStringList labels;
    // A fixed day serves, because a label holds only the day's word and the time. With this as
    // now, the 10th gives the "Today" labels and the 11th the "Tomorrow" ones: 2 × (1 + 24) = 50
    // in all.
    const QDateTime now(QDate(2024, 1, 10), QTime(0, 0));
    for (const QDate day : {now.date(), now.date().addDays(1)}) {
        labels << timeLabel(EventItem{{}, {}, day.startOfDay(), true, std::nullopt}, now, locale);
        // Digits are drawn equally wide, so the minutes change nothing.
        for (int hour = 0; hour < 24; ++hour)
            labels << timeLabel(EventItem{{}, {}, QDateTime(day, QTime(hour, 0)), false,
                                          std::nullopt},
                                now, locale);
    }
    return labels;
}

} // namespace CalendarViewRules

// The service must outlive this object. The workspace may be null; join() then does nothing.
CalendarViewModel::CalendarViewModel(CalendarService &calendar, Workspace *workspace,
                                     QObject *parent)
    : QObject(parent), m_calendar(calendar), m_workspace(workspace)
{
    // Both signals feed the single `changed`, as the hint and the rows each depend on the denied
    // state and on the events.
    connect(&calendar, &CalendarService::eventsChanged, this, &CalendarViewModel::changed);
    connect(&calendar, &CalendarService::deniedChanged, this, &CalendarViewModel::changed);
}

bool CalendarViewModel::showsHint() const
{
    // True exactly when rows() is empty, so the hint and the list never compete for the space.
    return m_calendar.denied() || m_calendar.events().isEmpty();
}

QString CalendarViewModel::hintSymbol() const
{
    return m_calendar.denied() ? QStringLiteral("calendar.badge.exclamationmark")
                               : QStringLiteral("calendar");
}

QString CalendarViewModel::hintText() const
{
    if (m_calendar.denied()) {
        return viewText(QT_TRANSLATE_NOOP("CalendarView",
                                          "Fenlo can't read any calendar.\nAdd an account in "
                                          "Online Accounts, or put .ics files in %1."))
            .arg(shownCalendarFolder());
    }
    return viewText(QT_TRANSLATE_NOOP("CalendarView", "No events today or tomorrow."));
}

// Measures all the labels the locale can produce, not just those listed now, so the column keeps
// its width when the events change. The result depends on the application's font and on m_locale.
qreal CalendarViewModel::timeWidth() const
{
    // The column's font, as TabularDigits draws it: every digit as wide as the widest, every
    // other character in a text of its own, whose width takes in what its glyph overhangs.
    QFont font = QGuiApplication::font();
    // Size and weight are set by hand, so a change to the column's font must be repeated here.
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    // The labels share a few characters, so each one is laid out once and its width reused.
    QHash<QChar, qreal> widths;
    const auto drawnWidth = [&](QChar c) {
        if (c >= u'0' && c <= u'9')
            return digit;
        if (!widths.contains(c)) {
            QTextLayout layout(QString(c), font);
            QTextOption option;
            option.setUseDesignMetrics(true);
            layout.setTextOption(option);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            widths.insert(c, line.naturalTextWidth());
        }
        return widths.value(c);
    };
    qreal widest = 0;
    // A label's width is the sum of its characters drawn apart: "09:41" takes four times the
    // widest digit plus the colon's own width.
    for (const QString &label : CalendarViewRules::possibleTimeLabels(m_locale)) {
        qreal width = 0;
        for (const QChar c : label)
            width += drawnWidth(c);
        widest = std::max(widest, width);
    }
    // Rounded up, so that a fraction of a pixel cannot leave the widest label short of room.
    return std::ceil(widest);
}

QVariantList CalendarViewModel::rows() const
{
    QVariantList list;
    if (m_calendar.denied())
        return list;
    // Read once for the whole list, so that midnight passing during the loop cannot make two rows
    // disagree about which day is today.
    const QDateTime now = m_now();
    for (const EventItem &event : m_calendar.events()) {
        list.append(QVariantMap{
            {QStringLiteral("id"), event.id},
            {QStringLiteral("time"), CalendarViewRules::timeLabel(event, now, m_locale)},
            {QStringLiteral("title"), CalendarViewRules::titleText(event.title)},
            {QStringLiteral("canJoin"), event.joinURL.has_value()},
        });
    }
    return list;
}

QString CalendarViewModel::joinText() const
{
    return viewText(QT_TRANSLATE_NOOP("CalendarView", "Join"));
}

QColor CalendarViewModel::accent() const
{
    // The active group is named outright, so the colour does not change when the window loses
    // focus.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Rows carry only an id and whether they can be joined; the link is looked up here among the
// current events. An id that a reload has since removed matches nothing, and the call has no
// effect.
void CalendarViewModel::join(const QString &id)
{
    if (!m_workspace)
        return;
    for (const EventItem &event : m_calendar.events()) {
        if (event.id == id) {
            if (event.joinURL)
                m_workspace->openLink(*event.joinURL);
            // Ids are taken as unique: the first match ends the search, with or without a link.
            return;
        }
    }
}

void CalendarViewModel::setCalendar(std::function<QDateTime()> now, const QLocale &locale)
{
    m_now = std::move(now);
    m_locale = locale;
    // Labels already shown were made with the old clock and locale, so they have to be read again.
    emit changed();
}
