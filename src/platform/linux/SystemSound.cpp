#include "platform/SystemSound.h"

#include <canberra.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What one playing sound shares with libcanberra's callback thread.
struct Playback
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

void onFinished(ca_context *, uint32_t, int, void *data)
{
    auto *playback = static_cast<Playback *>(data);
    const std::lock_guard lock(playback->mutex);
    playback->done = true;
    playback->finished.notify_all();
}

// libcanberra with the freedesktop sound theme. Connecting to the sound server and starting
// a stream wait for the server, so each sound plays on a short-lived thread of its own that
// opens a context, plays, and closes it again: nothing stays open or running between sounds,
// and a server that never answers holds only that thread.
class CanberraSound : public SystemSound
{
public:
    // A sound the server has not finished by then is cut; the theme's sounds last a second
    // or two.
    static constexpr auto longestSound = std::chrono::seconds(10);

    void play(const QString &name) override
    {
        // One sound at a time: a stuck server must not collect a thread per request.
        if (s_playing.exchange(true))
            return;
        std::thread([name = name.toUtf8()] {
            playOnce(name.constData());
            s_playing = false;
        }).detach();
    }

private:
    static void playOnce(const char *name)
    {
        ca_context *context = nullptr;
        if (ca_context_create(&context) != CA_SUCCESS)
            return;
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Fenlo", CA_PROP_APPLICATION_ID,
                                "fenlo", nullptr);
        ca_proplist *properties = nullptr;
        Playback playback;
        if (ca_proplist_create(&properties) == CA_SUCCESS) {
            ca_proplist_sets(properties, CA_PROP_EVENT_ID, name);
            if (ca_context_play_full(context, 0, properties, onFinished, &playback) ==
                CA_SUCCESS) {
                std::unique_lock lock(playback.mutex);
                playback.finished.wait_for(lock, longestSound, [&] { return playback.done; });
            }
            ca_proplist_destroy(properties);
        }
        // Destroying cancels a sound still playing, and calls back before it returns.
        ca_context_destroy(context);
    }

    static inline std::atomic<bool> s_playing = false;
};

} // namespace

std::unique_ptr<SystemSound> createSystemSound()
{
    return std::make_unique<CanberraSound>();
}
