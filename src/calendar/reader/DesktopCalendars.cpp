#include "calendar/reader/DesktopCalendars.h"

#include <libecal/libecal.h>

#include <QHash>
#include <QTimeZone>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// No calendar may hold the reader longer than this, so that one slow account leaves time
// for the others.
constexpr auto maxPerCalendar = std::chrono::seconds(4);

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

int readDesktopCalendars(const Window &window, const OccurrenceSink &sink,
                         Clock::time_point deadline, int maxOccurrences)
{
    GCancellable *cancellable = g_cancellable_new();
    GError *error = nullptr;
    ESourceRegistry *registry = nullptr;
    {
        const CancelAt cancel(cancellable, deadline);
        registry = e_source_registry_new_sync(cancellable, &error);
    }
    g_clear_error(&error);
    g_object_unref(cancellable);
    if (!registry)
        return 0;

    // Floating times and dates are the user's local ones.
    const QByteArray zoneName = QTimeZone::systemTimeZoneId();
    ICalTimezone *localZone = i_cal_timezone_get_builtin_timezone(zoneName.constData());

    int read = 0;
    GList *sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList *item = sources; item; item = item->next) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        GCancellable *sourceCancellable = g_cancellable_new();
        {
            const CancelAt cancel(sourceCancellable, std::min(deadline, now + maxPerCalendar));
            // Not waiting for an account to go online: its backend keeps what it last fetched,
            // and on a machine it deems offline every wait would run to its end (-1: no wait).
            EClient *client =
                e_cal_client_connect_sync(E_SOURCE(item->data), E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                          guint32(-1), sourceCancellable, &error);
            g_clear_error(&error);
            if (client) {
                if (localZone)
                    e_cal_client_set_default_timezone(E_CAL_CLIENT(client), localZone);
                InstanceContext context{&sink, maxOccurrences, {}};
                e_cal_client_generate_instances_sync(E_CAL_CLIENT(client), time_t(window.from),
                                                     time_t(window.to), sourceCancellable,
                                                     takeInstance, &context);
                if (!g_cancellable_is_cancelled(sourceCancellable))
                    ++read;
                g_object_unref(client);
            }
        }
        g_object_unref(sourceCancellable);
    }
    g_list_free_full(sources, g_object_unref);
    if (localZone)
        g_object_unref(localZone);
    g_object_unref(registry);
    return read;
}
