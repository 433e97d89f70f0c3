#include "calendar/reader/DesktopCalendars.h"

#include <libecal/libecal.h>

#include <QByteArray>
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
