// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemSound.h"

#include "platform/linux/LateLibrary.h"

#include <canberra.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The libcanberra functions a sound needs. The library, with the sound server's client and
// its codecs behind it, is loaded by the first sound: most days none plays.
struct Canberra
{
    decltype(&ca_context_create) contextCreate = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play_full) playFull = nullptr;
    decltype(&ca_context_destroy) contextDestroy = nullptr;
    decltype(&ca_proplist_create) proplistCreate = nullptr;
    decltype(&ca_proplist_sets) proplistSets = nullptr;
    decltype(&ca_proplist_destroy) proplistDestroy = nullptr;

    // Null when libcanberra is not installed.
    static const Canberra *get()
    {
        static const std::optional<Canberra> loaded = []() -> std::optional<Canberra> {
            void *library = LateLibrary::open("libcanberra.so.0");
            if (!library)
                return std::nullopt;
            using LateLibrary::bind;
            Canberra canberra;
            const bool complete = bind(library, canberra.contextCreate, "ca_context_create") &&
                                  bind(library, canberra.changeProps, "ca_context_change_props") &&
                                  bind(library, canberra.playFull, "ca_context_play_full") &&
                                  bind(library, canberra.contextDestroy, "ca_context_destroy") &&
                                  bind(library, canberra.proplistCreate, "ca_proplist_create") &&
                                  bind(library, canberra.proplistSets, "ca_proplist_sets") &&
                                  bind(library, canberra.proplistDestroy, "ca_proplist_destroy");
            return complete ? std::optional(canberra) : std::nullopt;
        }();
        return loaded ? &*loaded : nullptr;
    }
};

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
        // Loaded here, off the main thread.
        const Canberra *ca = Canberra::get();
        ca_context *context = nullptr;
        if (!ca || ca->contextCreate(&context) != CA_SUCCESS)
            return;
        ca->changeProps(context, CA_PROP_APPLICATION_NAME, "Fenlo", CA_PROP_APPLICATION_ID, "fenlo",
                        nullptr);
        ca_proplist *properties = nullptr;
        Playback playback;
        if (ca->proplistCreate(&properties) == CA_SUCCESS) {
            ca->proplistSets(properties, CA_PROP_EVENT_ID, name);
            if (ca->playFull(context, 0, properties, onFinished, &playback) == CA_SUCCESS) {
                std::unique_lock lock(playback.mutex);
                playback.finished.wait_for(lock, longestSound, [&] { return playback.done; });
            }
            ca->proplistDestroy(properties);
        }
        // Destroying cancels a sound still playing, and calls back before it returns.
        ca->contextDestroy(context);
    }

    static inline std::atomic<bool> s_playing = false;
};

} // namespace

std::unique_ptr<SystemSound> createSystemSound()
{
    return std::make_unique<CanberraSound>();
}
