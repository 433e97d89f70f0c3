// SPDX-License-Identifier: GPL-3.0-or-later

#include "calendar/reader/DesktopCalendars.h"

#include <libecal/libecal.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Cancels a GCancellable when its time is up, unless destroyed first.
class CancelAt
{
public:
    CancelAt(GCancellable *cancellable, Clock::time_point when)
        : m_thread([this, cancellable, when] {
              std::unique_lock lock(m_mutex);
              if (!m_changed.wait_until(lock, when, [this] { return m_done; }))
                  g_cancellable_cancel(cancellable);
          })
    {
    }
    ~CancelAt()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

struct InstanceContext
{
    const OccurrenceSink *sink;
    int maxOccurrences;
    QHash<QString, int> counts;
};

gboolean takeInstance(ICalComponent *component, ICalTime *start, ICalTime *, gpointer data,
                      GCancellable *, GError **)
{
    auto *context = static_cast<InstanceContext *>(data);
    const auto *event =
        static_cast<icalcomponent *>(i_cal_object_get_native(I_CAL_OBJECT(component)));
    const auto *time = static_cast<icaltimetype *>(i_cal_object_get_native(I_CAL_OBJECT(start)));
    if (!event || !time || !secondsOf(*time))
        return TRUE;
    const Occurrence occurrence = occurrenceOf(event, *time);
    int &count = context->counts[occurrence.uid];
    if (++count <= context->maxOccurrences)
        (*context->sink)(occurrence);
    return TRUE;
}

} // namespace

DesktopCalendars::~DesktopCalendars()
{
    for (ESource *source : m_calendars)
        g_object_unref(source);
    if (m_localZone)
        g_object_unref(m_localZone);
    if (m_registry)
        g_object_unref(m_registry);
}

int DesktopCalendars::open(Clock::time_point deadline)
{
    if (m_registry)
        return int(m_calendars.size());
    GCancellable *cancellable = g_cancellable_new();
    GError *error = nullptr;
    {
        const CancelAt cancel(cancellable, deadline);
        m_registry = e_source_registry_new_sync(cancellable, &error);
    }
    g_clear_error(&error);
    g_object_unref(cancellable);
    if (!m_registry)
        return 0;

    // Floating times and dates are the user's local ones.
    const QByteArray zoneName = QTimeZone::systemTimeZoneId();
    m_localZone = i_cal_timezone_get_builtin_timezone(zoneName.constData());

    GList *sources = e_source_registry_list_enabled(m_registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList *item = sources; item; item = item->next)
        m_calendars.push_back(E_SOURCE(g_object_ref(item->data)));
    g_list_free_full(sources, g_object_unref);
    // The same order in every process that lists them, so that a calendar is known by its place.
    std::sort(m_calendars.begin(), m_calendars.end(), [](ESource *a, ESource *b) {
        return std::strcmp(e_source_get_uid(a), e_source_get_uid(b)) < 0;
    });
    return int(m_calendars.size());
}

bool DesktopCalendars::read(int index, const Window &window, const OccurrenceSink &sink,
                            Clock::time_point deadline, int maxOccurrences)
{
    if (index < 0 || index >= int(m_calendars.size()) || Clock::now() >= deadline)
        return false;
    bool read = false;
    GCancellable *cancellable = g_cancellable_new();
    GError *error = nullptr;
    {
        const CancelAt cancel(cancellable, std::min(deadline, Clock::now() + maxPerCalendar));
        // Not waiting for an account to go online: its backend keeps what it last fetched,
        // and on a machine it deems offline every wait would run to its end (-1: no wait).
        EClient *client =
            e_cal_client_connect_sync(m_calendars[size_t(index)], E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                      guint32(-1), cancellable, &error);
        g_clear_error(&error);
        if (client) {
            if (m_localZone)
                e_cal_client_set_default_timezone(E_CAL_CLIENT(client), m_localZone);
            InstanceContext context{&sink, maxOccurrences, {}};
            e_cal_client_generate_instances_sync(E_CAL_CLIENT(client), time_t(window.from),
                                                 time_t(window.to), cancellable, takeInstance,
                                                 &context);
            read = !g_cancellable_is_cancelled(cancellable);
            g_object_unref(client);
        }
    }
    g_object_unref(cancellable);
    return read;
}

namespace {

// A source file is a few hundred bytes; the folder holds one per calendar, task list and
// account.
constexpr qint64 maxSourceBytes = 64 * 1024;
constexpr int maxSourceFiles = 1000;

bool isEnabledCalendar(const QByteArray &text)
{
    GKeyFile *file = g_key_file_new();
    bool enabled = false;
    if (g_key_file_load_from_data(file, text.constData(), gsize(text.size()), G_KEY_FILE_NONE,
                                  nullptr)) {
        const auto isOn = [file](const char *group, const char *key) {
            GError *error = nullptr;
            const gboolean on = g_key_file_get_boolean(file, group, key, &error);
            // Absent counts as on, as Evolution Data Server takes it.
            const bool result = error ? true : on;
            g_clear_error(&error);
            return result;
        };
        const bool calendar =
            g_key_file_has_group(file, "Calendar") ||
            (g_key_file_has_group(file, "Collection") && isOn("Collection", "CalendarEnabled"));
        enabled = calendar && isOn("Data Source", "Enabled");
    }
    g_key_file_free(file);
    return enabled;
}

// Asks the bus daemon, which starts nothing, whether the registry has a name on the bus.
bool registryRunning()
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
    bool running = false;
    if (reply) {
        GVariantIter *names = nullptr;
        g_variant_get(reply, "(as)", &names);
        const gchar *name = nullptr;
        while (!running && g_variant_iter_next(names, "&s", &name))
            running = g_str_has_prefix(name, "org.gnome.evolution.dataserver.Sources");
        g_variant_iter_free(names);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return running;
}

} // namespace

bool DesktopCalendars::hasEnabledCalendar(const QString &sourcesFolder)
{
    const QStringList names =
        QDir(sourcesFolder).entryList({QStringLiteral("*.source")}, QDir::Files, QDir::Name);
    for (qsizetype k = 0; k < std::min<qsizetype>(names.size(), maxSourceFiles); ++k) {
        QFile file(QDir(sourcesFolder).filePath(names[k]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Counted as read: a file's size is only a claim.
        const QByteArray text = file.read(maxSourceBytes + 1);
        if (text.size() <= maxSourceBytes && isEnabledCalendar(text))
            return true;
    }
    return false;
}

bool DesktopCalendars::worthAsking()
{
    const QString sources =
        QString::fromLocal8Bit(g_get_user_config_dir()) + QStringLiteral("/evolution/sources");
    // The built-in "Personal" calendar has no source file until the user changes it; its
    // events are in this file.
    const QFileInfo personal(QString::fromLocal8Bit(g_get_user_data_dir()) +
                             QStringLiteral("/evolution/calendar/system/calendar.ics"));
    return hasEnabledCalendar(sources) || (personal.isFile() && personal.size() > 0) ||
           registryRunning();
}
