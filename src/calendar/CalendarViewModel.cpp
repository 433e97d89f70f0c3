#include "calendar/CalendarViewModel.h"

#include "calendar/CalendarService.h"
#include "media/MusicViewModel.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Not named tr: inside the class that name is QObject's, with the class as its context.
QString viewText(const char *text)
{
    return QCoreApplication::translate("CalendarView", text);
}

// The locale's short time without seconds, which some locales (C among them) put in it.
QString shortTime(const QLocale &locale)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?(\\.z+)?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

} // namespace

namespace CalendarViewRules {

QString timeLabel(const EventItem &event, const QDateTime &now, const QLocale &locale)
{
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
    qsizetype end = std::min(title.size(), titleCharacters);
    // Never half a surrogate pair.
    if (end < title.size() && end > 0 && title.at(end - 1).isHighSurrogate())
        --end;
    return MusicViewRules::oneLine(title.left(end));
}

} // namespace CalendarViewRules

CalendarViewModel::CalendarViewModel(CalendarService &calendar, Workspace *workspace,
                                     QObject *parent)
    : QObject(parent), m_calendar(calendar), m_workspace(workspace)
{
    connect(&calendar, &CalendarService::eventsChanged, this, &CalendarViewModel::changed);
    connect(&calendar, &CalendarService::deniedChanged, this, &CalendarViewModel::changed);
}

bool CalendarViewModel::showsHint() const
{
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
        return viewText(QT_TRANSLATE_NOOP(
            "CalendarView", "Fenlo can't read any calendar.\nAdd an account in Online Accounts, "
                            "or put .ics files in ~/.local/share/fenlo/calendars."));
    }
    return viewText(QT_TRANSLATE_NOOP("CalendarView", "No events today or tomorrow."));
}

QVariantList CalendarViewModel::rows() const
{
    QVariantList list;
    if (m_calendar.denied())
        return list;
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
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void CalendarViewModel::join(const QString &id)
{
    if (!m_workspace)
        return;
    for (const EventItem &event : m_calendar.events()) {
        if (event.id == id) {
            if (event.joinURL)
                m_workspace->openLink(*event.joinURL);
            return;
        }
    }
}

void CalendarViewModel::setCalendar(std::function<QDateTime()> now, const QLocale &locale)
{
    m_now = std::move(now);
    m_locale = locale;
    emit changed();
}
