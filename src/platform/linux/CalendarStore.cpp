#include "platform/CalendarStore.h"

#include <QTimer>

namespace {

// Until the desktop's calendars are read, every query finds none that can be read.
class NoCalendarStore : public CalendarStore
{
public:
    void query(const QDateTime &, const QDateTime &, std::function<void(StoreAnswer)> done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] { done(StoreAnswer{}); });
    }
};

} // namespace

std::unique_ptr<CalendarStore> createSystemCalendarStore()
{
    return std::make_unique<NoCalendarStore>();
}
