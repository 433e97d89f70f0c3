// SPDX-License-Identifier: GPL-3.0-or-later

#include "calendar/reader/CalendarFiles.h"

#include "common/BoundedRead.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// No event lasts longer than this; a claimed longer one is cut to it.
constexpr qint64 maxDurationSeconds = 366 * 86400;

// The time a property gives, with the zone its TZID names: the file's own VTIMEZONE first,
// then libical's built-in zones. An unknown zone leaves the time floating (local).
icaltimetype zonedTime(icalproperty *property, icaltimetype time, icalcomponent *calendar)
{
    if (time.is_date || icaltime_is_utc(time))
        return time;
    time.zone = nullptr;
    icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char *tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid || !*tzid)
        return time;
    icaltimezone *zone = calendar ? icalcomponent_get_timezone(calendar, tzid) : nullptr;
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(tzid);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    time.zone = zone;
    return time;
}

std::optional<icaltimetype> propertyTime(icalcomponent *event, icalproperty_kind kind,
                                         icalcomponent *calendar)
{
    icalproperty *property = icalcomponent_get_first_property(event, kind);
    if (!property || !icalproperty_get_value(property))
        return std::nullopt;
    icaltimetype time;
    switch (kind) {
    case ICAL_DTSTART_PROPERTY:
        time = icalproperty_get_dtstart(property);
        break;
    case ICAL_DTEND_PROPERTY:
        time = icalproperty_get_dtend(property);
        break;
    case ICAL_RECURRENCEID_PROPERTY:
        time = icalproperty_get_recurrenceid(property);
        break;
    default:
        return std::nullopt;
    }
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return std::nullopt;
    return zonedTime(property, time, calendar);
}

// A time in the zone and form of `like`, at `seconds` since 1970.
icaltimetype timeLike(qint64 seconds, const icaltimetype &like)
{
    if (like.zone || icaltime_is_utc(like)) {
        icaltimetype time = icaltime_from_timet_with_zone(time_t(seconds), like.is_date, like.zone);
        time.zone = like.zone;
        return time;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    icaltimetype time = icaltime_null_time();
    time.year = local.date().year();
    time.month = local.date().month();
    time.day = local.date().day();
    time.is_date = like.is_date;
    if (!like.is_date) {
        time.hour = local.time().hour();
        time.minute = local.time().minute();
        time.second = local.time().second();
    }
    return time;
}

bool overlaps(qint64 start, qint64 duration, const Window &window)
{
    return start < window.to &&
           (start + duration > window.from || (duration == 0 && start >= window.from));
}

qint64 durationOf(icalcomponent *event, const icaltimetype &start, qint64 startSeconds,
                  icalcomponent *calendar)
{
    qint64 duration = start.is_date ? 86400 : 0;
    if (const auto end = propertyTime(event, ICAL_DTEND_PROPERTY, calendar)) {
        if (const auto endSeconds = secondsOf(*end))
            duration = *endSeconds - startSeconds;
    } else if (icalproperty *property =
                   icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        duration = icaldurationtype_as_int(icalproperty_get_duration(property));
    }
    return std::clamp<qint64>(duration, 0, maxDurationSeconds);
}

struct EventGroup
{
    icalcomponent *master = nullptr;
    // Occurrences moved or changed by an event of their own, by their original start.
    std::set<qint64> replaced;
};

// The earliest starts of one event in the window, each once, at most `max` of them.
class Starts
{
public:
    explicit Starts(int max) : m_max(max) {}

    void add(qint64 seconds, const icaltimetype &time)
    {
        m_starts.emplace(seconds, time);
        if (int(m_starts.size()) > m_max)
            m_starts.erase(std::prev(m_starts.end()));
    }
    // Nothing that starts at `seconds` or later can be kept any more.
    bool closedFrom(qint64 seconds) const
    {
        return int(m_starts.size()) >= m_max && seconds > m_starts.rbegin()->first;
    }
    const std::map<qint64, icaltimetype> &all() const { return m_starts; }

private:
    int m_max;
    std::map<qint64, icaltimetype> m_starts;
};

class CalendarReader
{
public:
    CalendarReader(icalcomponent *calendar, const Window &window, const OccurrenceSink &sink,
                   const FileLimits &limits, ReadDeadline deadline)
        : m_calendar(calendar), m_window(window), m_sink(sink), m_limits(limits),
          m_deadline(deadline)
    {
    }

    // False when the deadline came before every event was read.
    bool read()
    {
        // Masters and their exceptions may come in any order, so group them first.
        QHash<QString, EventGroup> groups;
        QList<icalcomponent *> order;
        for (icalcomponent *event =
                 icalcomponent_get_first_component(m_calendar, ICAL_VEVENT_COMPONENT);
             event; event = icalcomponent_get_next_component(m_calendar, ICAL_VEVENT_COMPONENT)) {
            order.append(event);
            const char *uid = icalcomponent_get_uid(event);
            if (!uid)
                continue;
            EventGroup &group = groups[QString::fromUtf8(uid)];
            if (const auto recurrence =
                    propertyTime(event, ICAL_RECURRENCEID_PROPERTY, m_calendar)) {
                if (const auto seconds = secondsOf(*recurrence))
                    group.replaced.insert(*seconds);
            } else if (!group.master) {
                group.master = event;
            }
        }
        static const EventGroup none;
        for (icalcomponent *event : order) {
            if (outOfTime())
                return false;
            const char *uid = icalcomponent_get_uid(event);
            const EventGroup &group = uid ? groups[QString::fromUtf8(uid)] : none;
            const bool isException =
                icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            static const std::set<qint64> nothingReplaced;
            if (isException)
                readSingle(event);
            else
                readEvent(event, group.master == event ? group.replaced : nothingReplaced);
        }
        return !m_outOfTime;
    }

private:
    bool outOfTime()
    {
        if (!m_outOfTime && Clock::now() >= m_deadline)
            m_outOfTime = true;
        return m_outOfTime;
    }

    void readSingle(icalcomponent *event)
    {
        const auto start = propertyTime(event, ICAL_DTSTART_PROPERTY, m_calendar);
        const auto seconds = start ? secondsOf(*start) : std::nullopt;
        if (seconds &&
            overlaps(*seconds, durationOf(event, *start, *seconds, m_calendar), m_window))
            m_sink(occurrenceOf(event, *start));
    }

    void readEvent(icalcomponent *event, const std::set<qint64> &replaced)
    {
        const auto start = propertyTime(event, ICAL_DTSTART_PROPERTY, m_calendar);
        const auto startSeconds = start ? secondsOf(*start) : std::nullopt;
        if (!startSeconds)
            return;
        const qint64 duration = durationOf(event, *start, *startSeconds, m_calendar);

        // Every start the event has in the window, earliest first, each once.
        std::set<qint64> excluded = replaced;
        for (icalproperty *property = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
             property; property = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype time =
                zonedTime(property, icalproperty_get_exdate(property), m_calendar);
            if (const auto seconds = secondsOf(time))
                excluded.insert(*seconds);
        }
        Starts starts(m_limits.maxOccurrences);
        const auto consider = [&](qint64 seconds, const icaltimetype &time) {
            if (!excluded.count(seconds) && overlaps(seconds, duration, m_window))
                starts.add(seconds, time);
        };
        consider(*startSeconds, *start);
        for (icalproperty *property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
             property; property = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
            expandRule(icalproperty_get_rrule(property), *start, *startSeconds, duration, starts,
                       consider);
        for (icalproperty *property = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
             property; property = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
            const icaltimetype time =
                icaltime_is_null_time(date.time) ? date.period.start : date.time;
            if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
                continue;
            const icaltimetype zoned = zonedTime(property, time, m_calendar);
            if (const auto seconds = secondsOf(zoned))
                consider(*seconds, zoned);
        }
        // Cut short or not, the starts found are the event's.
        for (const auto &[seconds, time] : starts.all())
            m_sink(occurrenceOf(event, time));
    }

    template <typename Consider>
    void expandRule(const icalrecurrencetype &rule, const icaltimetype &start, qint64 startSeconds,
                    qint64 duration, const Starts &starts, const Consider &consider)
    {
        icalrecur_iterator *iterator = icalrecur_iterator_new(rule, start);
        if (!iterator)
            return;
        // Skip ahead to the window when the rule allows it (not with COUNT, which has to be
        // counted from the first start); a day early, for zone changes on the way.
        const qint64 earliest = m_window.from - duration - 86400;
        if (startSeconds < earliest)
            icalrecur_iterator_set_start(iterator, timeLike(earliest, start));
        for (int step = 0; step < m_limits.maxRuleSteps; ++step) {
            if (step % 256 == 255 && outOfTime())
                break;
            icaltimetype time = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(time))
                break;
            time.zone = start.zone;
            const auto seconds = secondsOf(time);
            // A rule runs forwards: past the window's end, or past the latest start kept when
            // no more can be kept, nothing it gives is wanted.
            if (!seconds || *seconds >= m_window.to || starts.closedFrom(*seconds))
                break;
            consider(*seconds, time);
        }
        icalrecur_iterator_free(iterator);
    }

    icalcomponent *m_calendar;
    const Window &m_window;
    const OccurrenceSink &m_sink;
    const FileLimits &m_limits;
    const ReadDeadline m_deadline;
    bool m_outOfTime = false;
};

struct TextLines
{
    const char *next;
    const char *end;
};

// Hands libical the text one physical line at a time, as its own string reader does: at most
// `size - 1` bytes, up to and with the newline.
char *nextTextLine(char *out, size_t size, void *data)
{
    auto *lines = static_cast<TextLines *>(data);
    if (lines->next == lines->end || size < 2)
        return nullptr;
    const auto *newline =
        static_cast<const char *>(std::memchr(lines->next, '\n', size_t(lines->end - lines->next)));
    size_t length = size_t((newline ? newline + 1 : lines->end) - lines->next);
    length = std::min(length, size - 1);
    std::memcpy(out, lines->next, length);
    out[length] = '\0';
    lines->next += length;
    return out;
}

// How a content line moves the parser's nesting: one in for BEGIN, one out for END. The parser
// takes the name up to the first ';' or ':', drops blanks at its end and ignores letter case.
int nestingStep(const char *line)
{
    const auto named = [line](const char *name) {
        const size_t length = std::strlen(name);
        if (qstrnicmp(line, name, length) != 0)
            return false;
        const char *rest = line + length;
        while (*rest == ' ' || (*rest >= '\t' && *rest <= '\r'))
            ++rest;
        return *rest == ';' || *rest == ':';
    };
    if (named("BEGIN"))
        return 1;
    if (named("END"))
        return -1;
    return 0;
}

// How often the parse looks at the clock, in lines.
constexpr int linesPerClockCheck = 1024;

} // namespace

CalendarText readCalendarText(const QByteArray &text, const Window &window,
                              const OccurrenceSink &sink, const FileLimits &limits,
                              ReadDeadline deadline)
{
    icalerror_set_errors_are_fatal(0);
    const icalerrorstate malformed = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    // Up to the first NUL, as a C string.
    TextLines lines{text.constData(), text.constData() + qstrnlen(text.constData(), text.size())};
    icalparser *parser = icalparser_new();
    icalparser_set_gen_data(parser, &lines);

    // Line by line, so that the nesting is known before libical builds a deeper tree; the
    // top-level components are all parsed before any is read, so a file found too deep gives
    // nothing.
    CalendarText result = CalendarText::Read;
    std::vector<icalcomponent *> roots;
    int depth = 0;
    for (int count = 1;; ++count) {
        if (count % linesPerClockCheck == 0 && Clock::now() >= deadline) {
            result = CalendarText::OutOfTime;
            break;
        }
        char *line = icalparser_get_line(parser, nextTextLine);
        if (!line)
            break;
        // An END with nothing open is dropped by the parser too.
        depth = std::max(depth + nestingStep(line), 0);
        if (depth > limits.maxNesting) {
            icalmemory_free_buffer(line);
            result = CalendarText::TooDeep;
            break;
        }
        if (icalcomponent *component = icalparser_add_line(parser, line))
            roots.push_back(component);
        icalmemory_free_buffer(line);
    }
    // Also frees the components left open, each on its own.
    icalparser_free(parser);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, malformed);

    if (result == CalendarText::Read) {
        bool found = false;
        const auto readCalendar = [&](icalcomponent *calendar) {
            found = true;
            if (result == CalendarText::Read &&
                !CalendarReader(calendar, window, sink, limits, deadline).read())
                result = CalendarText::OutOfTime;
        };
        for (icalcomponent *root : roots) {
            switch (icalcomponent_isa(root)) {
            case ICAL_VCALENDAR_COMPONENT:
                readCalendar(root);
                break;
            case ICAL_XROOT_COMPONENT:
                for (icalcomponent *calendar =
                         icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
                     calendar;
                     calendar = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
                    readCalendar(calendar);
                break;
            default:
                break;
            }
        }
        if (!found)
            result = CalendarText::NotCalendar;
    }
    for (icalcomponent *root : roots)
        icalcomponent_free(root);
    return result;
}

CalendarText readCalendarFile(const QString &path, const Window &window, const OccurrenceSink &sink,
                              const FileLimits &limits, ReadDeadline deadline)
{
    const auto bytes = readBounded(path, limits.maxFileBytes);
    if (!bytes)
        return CalendarText::NotCalendar;
    return readCalendarText(*bytes, window, sink, limits, deadline);
}

std::optional<QStringList> listCalendarFiles(const QString &folder, const FileLimits &limits)
{
    const QDir root(folder);
    if (!root.exists() || !root.isReadable())
        return std::nullopt;
    // The names first, bounded, so that the files are read in a stable order.
    QStringList files;
    QStringList subfolders;
    int entries = 0;
    const auto collect = [&](const QString &path, bool descend) {
        QDirIterator it(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QStringList here;
        while (it.hasNext() && ++entries <= limits.maxEntries) {
            const QString entry = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (descend)
                    subfolders.append(entry);
            } else if (info.fileName().endsWith(QLatin1String(".ics"), Qt::CaseInsensitive)) {
                here.append(entry);
            }
        }
        here.sort();
        files += here;
    };
    collect(folder, true);
    subfolders.sort();
    for (const QString &subfolder : subfolders)
        collect(subfolder, false);

    // A file too large for what is left is passed over; a smaller one after it may still fit.
    QStringList planned;
    qint64 total = 0;
    for (const QString &file : files) {
        if (planned.size() >= limits.maxFiles || total >= limits.maxTotalBytes)
            break;
        const qint64 size = QFileInfo(file).size();
        if (size > limits.maxFileBytes || size > limits.maxTotalBytes - total)
            continue;
        total += size;
        planned.append(file);
    }
    return planned;
}

