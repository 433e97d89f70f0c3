// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/AudioOutput.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>
#include <unistd.h>

namespace {

// PulseAudio (or PipeWire's PulseAudio server) through libpulse. Its own thread runs the
// connection; reads wait for their answer, which a local server gives in well under a
// millisecond; change events are handed to the main thread.
class PulseAudioOutput : public AudioOutput
{
public:
    // If the loop cannot be made or started, no context is made and m_ready stays false: reads
    // then come back absent and listening fails, without a special case elsewhere. The loop has to
    // run before connectContext(), which waits for a state that libpulse's thread brings about.
    PulseAudioOutput()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0)
            return;
        connectContext();
    }

    ~PulseAudioOutput() override
    {
        // Stopping joins libpulse's thread and must be done without holding the loop's lock. After
        // it no callback can use this object, so the context can go; the loop is freed last
        // because the context works through its API.
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        dropContext();
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }

    // Devices are named by sink index + 1: PulseAudio counts sinks from 0, and 0 means none.
    std::optional<quint32> defaultDevice() override
    {
        const auto sink = defaultSink();
        if (!sink)
            return std::nullopt;
        // Sink 0 becomes device 1, which keeps it apart from 0 for none; listenToDevice() takes
        // the 1 off again.
        return sink->index + 1;
    }

    std::optional<VolumeReading> read() override
    {
        const auto sink = defaultSink();
        if (!sink)
            return std::nullopt;
        return VolumeReading{sink->level, sink->muted};
    }

    // Changes of the server's defaults are part of the mask in every subscription, so no separate
    // request is needed.
    bool listenForDefaultDevice() override { return subscribe(); }

    // The subscription covers all sinks; the set of watched indexes picks out the wanted ones when
    // an event is handled. Device 3 is watched as sink 2. The device must not be 0, which has no
    // sink behind it.
    bool listenToDevice(quint32 device) override
    {
        if (!subscribe())
            return false;
        m_watched.insert(device - 1);
        return true;
    }

    bool listenForRecording(bool on) override
    {
        // Repeating the current setting sends nothing; for "on" the answer is whether the server
        // has accepted a subscription.
        if (on == m_recording)
            return on ? m_subscribed : true;
        m_recording = on;
        // Off, and nothing else was listened to: the server keeps telling nothing.
        if (!m_subscribed && !on)
            return true;
        // The mask depends on m_recording, and subscribe() returns early while m_subscribed is
        // set. Clearing it makes the new mask go out, whether recordings are being added or taken
        // away.
        m_subscribed = false;
        // Turning off counts as done even when the request fails, since onEvent's handler checks
        // m_recording before it tells anyone.
        return subscribe() || !on;
    }

    std::optional<QString> outputBluetoothAddress() override
    {
        const auto sink = defaultSink();
        if (!sink || sink->bluetoothAddress.isEmpty())
            return std::nullopt;
        return sink->bluetoothAddress;
    }

    // Takes two requests: the sources first, to learn which are monitors, then the streams that
    // record from them. If either fails the result is absent, which differs from an empty list,
    // where nobody records.
    std::optional<QList<DeviceUser>> recordingPrograms() override
    {
        struct Answer
        {
            pa_threaded_mainloop *loop;
            QSet<quint32> monitors;
            struct Stream
            {
                quint32 source;
                quint32 client;
                DeviceUser user;
            };
            // Filled on libpulse's thread while this frame waits in await(). The callbacks get a
            // plain pointer to it, because libpulse takes C functions, which cannot capture.
            QList<Stream> streams;
        } answer{m_loop, {}, {}};
        const bool gotSources = await([&] {
            return pa_context_get_source_info_list(
                m_context,
                [](pa_context *, const pa_source_info *info, int, void *data) {
                    auto *a = static_cast<Answer *>(data);
                    // A list callback runs once for each item and then with a null info at the end
                    // or on an error. That last call wakes await().
                    if (!info) {
                        pa_threaded_mainloop_signal(a->loop, 0);
                        return;
                    }
                    // A monitor source carries what a sink is playing, so recording from it does
                    // not use a microphone.
                    if (info->monitor_of_sink != PA_INVALID_INDEX && a->monitors.size() < maxItems)
                        a->monitors.insert(info->index);
                },
                &answer);
        });
        if (!gotSources)
            return std::nullopt;
        // Asked for in addition to the process id, so that a stream of Fenlo's own is known even
        // when its properties carry no usable pid.
        const quint32 ownClient = clientIndex();
        const bool gotStreams = await([&] {
            return pa_context_get_source_output_info_list(
                m_context,
                [](pa_context *, const pa_source_output_info *info, int, void *data) {
                    auto *a = static_cast<Answer *>(data);
                    if (!info) {
                        pa_threaded_mainloop_signal(a->loop, 0);
                        return;
                    }
                    // A paused stream takes nothing in.
                    if (info->corked)
                        return;
                    if (a->streams.size() >= maxItems)
                        return;
                    // The info and its properties are valid only during the callback, so the text
                    // is copied out here.
                    a->streams.append({info->source, info->client, userOf(info->proplist)});
                },
                &answer);
        });
        if (!gotStreams)
            return std::nullopt;
        QList<DeviceUser> users;
        const qint32 ownPid = qint32(getpid());
        // Filtering waits until both answers are in. With source 4 among the monitors, a stream
        // reading source 4 is left out while one reading source 5 stays, unless it is Fenlo's own.
        for (const auto &stream : std::as_const(answer.streams)) {
            if (answer.monitors.contains(stream.source) || stream.user.pid == ownPid ||
                (ownClient != PA_INVALID_INDEX && stream.client == ownClient))
                continue;
            users.append(stream.user);
        }
        return users;
    }

private:
    // A bound on the streams and sources one answer may list.
    static constexpr qsizetype maxItems = 512;
    static constexpr qsizetype maxNameLength = 200;

    // The stream's program from its properties.
    static DeviceUser userOf(const pa_proplist *properties)
    {
        DeviceUser user;
        // Properties are set by the other program, so at most 4096 bytes are scanned and decoded,
        // and 200 characters kept. A missing property or list gives an empty string.
        const auto text = [properties](const char *key) {
            const char *value = properties ? pa_proplist_gets(properties, key) : nullptr;
            return value ? QString::fromUtf8(value, qstrnlen(value, 4096)).left(maxNameLength)
                         : QString();
        };
        // The binary's name stands in when the program gave no name or just blanks; both may be
        // missing, and then the name stays empty.
        user.name = text(PA_PROP_APPLICATION_NAME).trimmed();
        if (user.name.isEmpty())
            user.name = text(PA_PROP_APPLICATION_PROCESS_BINARY).trimmed();
        // Parsed as 64 bits so that a number too large for a pid is seen as such: "2147483648"
        // parses but is not taken. Text that is no number, zero and negative values also leave the
        // pid at its default.
        bool ok = false;
        const qint64 pid = text(PA_PROP_APPLICATION_PROCESS_ID).toLongLong(&ok);
        if (ok && pid > 0 && pid <= std::numeric_limits<qint32>::max())
            user.pid = qint32(pid);
        return user;
    }

    // The index the server gave this connection, or PA_INVALID_INDEX while there is none. The lock
    // is needed because libpulse's thread works on the same context.
    quint32 clientIndex()
    {
        if (!m_ready)
            return PA_INVALID_INDEX;
        pa_threaded_mainloop_lock(m_loop);
        const quint32 index = pa_context_get_index(m_context);
        pa_threaded_mainloop_unlock(m_loop);
        return index;
    }

    // A copy of what is needed from one sink, usable after the callback that filled it has
    // returned. A level of 1 is PulseAudio's normal volume, and the level can exceed it.
    struct Sink
    {
        quint32 index = PA_INVALID_INDEX;
        float level = 0;
        bool muted = false;
        QString bluetoothAddress;
    };

    // PulseAudio's Bluetooth module names the device's address in "device.string", PipeWire
    // in "api.bluez5.address"; either is taken only when it reads as an address.
    static QString bluetoothAddressOf(const pa_proplist *properties)
    {
        const auto text = [properties](const char *key) {
            const char *value = properties ? pa_proplist_gets(properties, key) : nullptr;
            return value ? QByteArray(value, qstrnlen(value, 64)) : QByteArray();
        };
        // Other devices use "device.string" for names of their own kind, so the address is looked
        // for only on the Bluetooth bus.
        if (text(PA_PROP_DEVICE_BUS) != "bluetooth")
            return {};
        for (const char *key : {"api.bluez5.address", PA_PROP_DEVICE_STRING}) {
            // Upper case gives the two servers' spellings one form to compare.
            const QByteArray address = text(key).toUpper();
            // Six pairs of hex digits and five colons make 17 characters, with the colons at 2, 5,
            // 8, 11 and 14, where i % 3 is 2. If the first key fails the test, the second is still
            // tried.
            bool wellFormed = address.size() == 17;
            for (int i = 0; wellFormed && i < 17; ++i)
                wellFormed = i % 3 == 2 ? address[i] == ':' : std::isxdigit(uchar(address[i]));
            if (wellFormed)
                return QString::fromLatin1(address);
        }
        return {};
    }

    // Connects a new context and waits until the server answers; a server that does not
    // answer soon is treated as absent.
    void connectContext()
    {
        pa_threaded_mainloop_lock(m_loop);
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Fenlo");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "fenlo");
        m_context =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Fenlo", properties);
        // The context keeps its own copy of the properties.
        pa_proplist_free(properties);
        if (m_context) {
            pa_context_set_state_callback(m_context, &PulseAudioOutput::onState, this);
            // Without autospawn, connecting does not start a sound server where none is running.
            if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
                // The lock is let go between looks, because libpulse's thread needs it to move the
                // connection on; holding it through would keep the state from changing. The
                // calling thread is held for about three seconds at most.
                QDeadlineTimer deadline(3000);
                while (!deadline.hasExpired()) {
                    const pa_context_state_t state = pa_context_get_state(m_context);
                    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
                        break;
                    pa_threaded_mainloop_unlock(m_loop);
                    QThread::msleep(5);
                    pa_threaded_mainloop_lock(m_loop);
                }
            }
        }
        // Set only after the wait, so a connection that fails while being made does not make
        // onState() queue a reconnect; the reconnect timer looks at m_ready itself.
        m_ready = m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(m_loop);
    }

    // Does nothing without a context, so it can be called after a failed start. Leaves m_watched
    // and m_subscribed alone; scheduleReconnect() reads the latter to know whether to subscribe
    // again.
    void dropContext()
    {
        if (!m_context)
            return;
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
        // The callbacks go before disconnecting, since disconnecting is itself a state change. In
        // the destructor m_ready is still true at this point, and onState() would queue a
        // reconnect for an object being destroyed.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
        m_ready = false;
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }

    // On libpulse's thread. A connection that was up and went down (the sound server was
    // restarted, as PipeWire is after updates) is made again from the main thread.
    static void onState(pa_context *context, void *data)
    {
        auto *self = static_cast<PulseAudioOutput *>(data);
        // Wakes a request waiting in await(), which then sees that the connection is down instead
        // of waiting for an answer that will not come.
        pa_threaded_mainloop_signal(self->m_loop, 0);
        if (self->m_ready && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            QMetaObject::invokeMethod(self, &PulseAudioOutput::scheduleReconnect,
                                      Qt::QueuedConnection);
    }

    // Runs on the main thread, whose event loop drives the timer. Calls itself again after a
    // failed try, until a connection holds.
    void scheduleReconnect()
    {
        // Several state changes may have queued this call; one timer serves them all.
        if (m_reconnecting)
            return;
        m_reconnecting = true;
        // Requests made before the timer fires now fail at once instead of using the dead context.
        m_ready = false;
        QTimer::singleShot(m_retryMs, this, [this] {
            m_reconnecting = false;
            dropContext();
            connectContext();
            if (!m_ready) {
                // The waits go 1, 2, 4, 8, 16 and then 30 seconds, and start at 1 again after a
                // success.
                m_retryMs = std::min(m_retryMs * 2, 30000);
                scheduleReconnect();
                return;
            }
            m_retryMs = 1000;
            // The new context has no subscription, so the flag is read before it is cleared.
            // m_recording counts too, as a request to listen may have failed while the connection
            // was down.
            const bool listened = m_subscribed || m_recording;
            m_subscribed = false;
            if (listened)
                subscribe();
            // The devices may have new numbers now: let the listener look again.
            emit defaultDeviceChanged();
            // Streams may have come or gone while there was no connection to tell of them.
            if (m_recording)
                emit recordingChanged();
        });
    }

    // Runs one request and waits for its answer. The callbacks fill `answer` and signal.
    template <typename Start> bool await(Start start)
    {
        if (!m_ready)
            return false;
        // The lock is held from the request to the last look at its state, so the answer cannot
        // arrive between the check and the wait; waiting itself releases the lock. For that reason
        // this must not be called from a libpulse callback.
        pa_threaded_mainloop_lock(m_loop);
        pa_operation *operation = start();
        bool done = false;
        if (operation) {
            // A signal may come from another callback or a state change, so the state is checked
            // again after each wake.
            while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
                   PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
                pa_threaded_mainloop_wait(m_loop);
            // True means the server answered, not that it found something; a cancelled request or
            // one that could not start gives false.
            done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
            pa_operation_unref(operation);
        }
        pa_threaded_mainloop_unlock(m_loop);
        return done;
    }

    // Asks for the default sink's name first and then for that sink, since the server's info gives
    // no index. Absent when there is no connection, no default, or the sink went between the two
    // requests.
    std::optional<Sink> defaultSink()
    {
        struct Answer
        {
            pa_threaded_mainloop *loop;
            QByteArray name;
            std::optional<Sink> sink;
        } answer{m_loop, {}, {}};
        const bool gotServer = await([&] {
            return pa_context_get_server_info(
                m_context,
                [](pa_context *, const pa_server_info *info, void *data) {
                    auto *a = static_cast<Answer *>(data);
                    if (info && info->default_sink_name)
                        a->name = info->default_sink_name;
                    pa_threaded_mainloop_signal(a->loop, 0);
                },
                &answer);
        });
        if (!gotServer || answer.name.isEmpty())
            return std::nullopt;
        // The result is not needed: answer.sink is filled only if the sink was found.
        await([&] {
            return pa_context_get_sink_info_by_name(
                m_context, answer.name.constData(),
                [](pa_context *, const pa_sink_info *info, int, void *data) {
                    auto *a = static_cast<Answer *>(data);
                    if (info) {
                        // The loudest channel counts, so a balance turned to one side does not
                        // lower the reading: channels at half and full volume read as 1.
                        const float level =
                            float(pa_cvolume_max(&info->volume)) / float(PA_VOLUME_NORM);
                        a->sink = Sink{info->index, level, info->mute != 0,
                                       bluetoothAddressOf(info->proplist)};
                    }
                    pa_threaded_mainloop_signal(a->loop, 0);
                },
                &answer);
        });
        return answer.sink;
    }

    // Asks the server for change events with the mask that fits m_recording now. Calling it again
    // once subscribed costs nothing; after a failure the next call tries anew.
    bool subscribe()
    {
        if (m_subscribed)
            return true;
        if (!m_ready)
            return false;
        pa_threaded_mainloop_lock(m_loop);
        // Set before the request, so an event sent right after the server accepts finds its
        // handler.
        pa_context_set_subscribe_callback(m_context, &PulseAudioOutput::onEvent, this);
        pa_threaded_mainloop_unlock(m_loop);
        struct Answer
        {
            pa_threaded_mainloop *loop;
            bool ok = false;
        } answer{m_loop};
        // A request that fails leaves answer.ok false, so the return value adds nothing.
        await([&] {
            return pa_context_subscribe(
                m_context,
                pa_subscription_mask_t(
                    PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER |
                    (m_recording ? PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT : PA_SUBSCRIPTION_MASK_NULL)),
                [](pa_context *, int success, void *data) {
                    auto *a = static_cast<Answer *>(data);
                    a->ok = success != 0;
                    pa_threaded_mainloop_signal(a->loop, 0);
                },
                &answer);
        });
        m_subscribed = answer.ok;
        return m_subscribed;
    }

    // On libpulse's thread: hand the event to the main thread.
    static void onEvent(pa_context *, pa_subscription_event_type_t type, uint32_t index, void *data)
    {
        auto *self = static_cast<PulseAudioOutput *>(data);
        // One value packs what the event is about and what happened to it; the masks take them
        // apart.
        const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            QMetaObject::invokeMethod(
                self, [self] { emit self->defaultDeviceChanged(); }, Qt::QueuedConnection);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
            // A burst of events (a stream made, started, moved) is one look on the main thread.
            if (!self->m_recordingQueued.exchange(true))
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        // Cleared before the signal goes out, so an event that arrives while
                        // listeners are looking queues another look.
                        self->m_recordingQueued = false;
                        // Listening may have been switched off while this call was queued.
                        if (self->m_recording)
                            emit self->recordingChanged();
                    },
                    Qt::QueuedConnection);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_CHANGE) {
            QMetaObject::invokeMethod(
                self,
                [self, index] {
                    // Looked up here and not on libpulse's thread, because the set has no lock.
                    if (self->m_watched.contains(index))
                        emit self->deviceChanged(index + 1);
                },
                Qt::QueuedConnection);
        }
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    // Atomic because onState() reads it on libpulse's thread while the main thread writes it.
    std::atomic<bool> m_ready = false;
    // The server has accepted a subscription made with the current m_recording.
    bool m_subscribed = false;
    // Recordings are being listened to.
    bool m_recording = false;
    // Set on libpulse's thread when a look is queued, cleared on the main thread when it runs.
    std::atomic<bool> m_recordingQueued = false;
    bool m_reconnecting = false;
    // The wait before the next try to reconnect, in milliseconds.
    int m_retryMs = 1000;
    // Touched on the main thread only.
    QSet<quint32> m_watched;
};

} // namespace

std::unique_ptr<AudioOutput> createSystemAudioOutput()
{
    return std::make_unique<PulseAudioOutput>();
}
