// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "calendar/EventItem.h"

#include <QColor>
#include <QLocale>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CalendarService;
class Workspace;

namespace CalendarViewRules {

// How many characters of a title a card lays out; one line cuts it far sooner.
constexpr qsizetype titleCharacters = 300;

// "Today, 9:41 AM", "Tomorrow, all day": the day word against `now`'s day, then the start in
// the locale's short time, or "all day".
QString timeLabel(const EventItem &event, const QDateTime &now, const QLocale &locale);
// A title as its card shows it: its start, on one line.
QString titleText(const QString &title);
// Every kind of label timeLabel() gives in `locale`, one for each hour of either day: the
// column of times is as wide as the widest.
QStringList possibleTimeLabels(const QLocale &locale);

} // namespace CalendarViewRules

// What the calendar tab shows and does: a hint when there is nothing to list, else one card
// per event.
class CalendarViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY changed)
    Q_PROPERTY(QString hintSymbol READ hintSymbol NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    // One entry per event, in order: id, time, title, and whether it can be joined.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString joinText READ joinText CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    // The width of the column of times: the widest label the locale can give, as drawn in
    // the column's font with digits of equal width.
    Q_PROPERTY(qreal timeWidth READ timeWidth NOTIFY changed)

public:
    // Without a workspace the join buttons do nothing.
    CalendarViewModel(CalendarService &calendar, Workspace *workspace, QObject *parent = nullptr);

    bool showsHint() const;
    QString hintSymbol() const;
    QString hintText() const;
    QVariantList rows() const;
    QString joinText() const;
    // The desktop's selection colour stands in for the accent colour.
    QColor accent() const;
    qreal timeWidth() const;

    // Opens the meeting of the event with this id; nothing when it is gone or has none.
    Q_INVOKABLE void join(const QString &id);

    // Where the time and the locale come from; tests fix both.
    void setCalendar(std::function<QDateTime()> now, const QLocale &locale);

signals:
    void changed();

private:
    CalendarService &m_calendar;
    Workspace *m_workspace;
    std::function<QDateTime()> m_now = &QDateTime::currentDateTime;
    QLocale m_locale = QLocale::system();
};
