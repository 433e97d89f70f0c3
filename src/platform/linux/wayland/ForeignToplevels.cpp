// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/wayland/ForeignToplevels.h"

#include "qwayland-wlr-foreign-toplevel-management-unstable-v1.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWaylandClientExtensionTemplate>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <wayland-client.h>

namespace {

// Far more windows than anyone has open; further ones are not followed.
constexpr std::size_t maxToplevels = 1024;
// A desktop entry's name is a file name; nothing longer can be one.
constexpr qsizetype maxAppIdLength = 255;
// The protocol defines four states and a window is on few outputs; more are not read.
constexpr std::size_t maxStates = 64;
constexpr std::size_t maxOutputs = 16;

// An application id as a program sent it: one line of printable text, else none.
QString cleanAppId(const QString &value)
{
    if (value.size() > maxAppIdLength)
        return {};
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return {};
    }
    return value.trimmed();
}

class Handle : public QtWayland::zwlr_foreign_toplevel_handle_v1
{
public:
    Handle(::zwlr_foreign_toplevel_handle_v1 *object, std::function<void()> closed,
           std::function<void()> done = {})
        : QtWayland::zwlr_foreign_toplevel_handle_v1(object), m_closed(std::move(closed)),
          m_done(std::move(done))
    {
    }

    ~Handle() override { destroy(); }

    // The id as of the last done event: what is sent before it belongs together.
    const QString &appId() const { return m_appId; }
    // Whether the window has the keyboard and fills its output, as of the last done event.
    bool activated() const { return m_activated; }
    bool fullScreen() const { return m_fullScreen; }
    // The outputs the window is on; empty where the compositor has not said.
    const std::vector<::wl_output *> &outputs() const { return m_outputs; }

protected:
    void zwlr_foreign_toplevel_handle_v1_app_id(const QString &appId) override
    {
        m_pendingAppId = cleanAppId(appId);
    }

    void zwlr_foreign_toplevel_handle_v1_state(wl_array *state) override
    {
        m_pendingActivated = false;
        m_pendingFullScreen = false;
        if (!state || !state->data)
            return;
        const auto *values = static_cast<const uint32_t *>(state->data);
        const std::size_t count = std::min(state->size / sizeof(uint32_t), maxStates);
        for (std::size_t i = 0; i < count; ++i) {
            m_pendingActivated = m_pendingActivated || values[i] == state_activated;
            m_pendingFullScreen = m_pendingFullScreen || values[i] == state_fullscreen;
        }
    }

    void zwlr_foreign_toplevel_handle_v1_output_enter(::wl_output *output) override
    {
        if (m_outputs.size() < maxOutputs &&
            std::find(m_outputs.begin(), m_outputs.end(), output) == m_outputs.end())
            m_outputs.push_back(output);
    }

    void zwlr_foreign_toplevel_handle_v1_output_leave(::wl_output *output) override
    {
        std::erase(m_outputs, output);
    }

    void zwlr_foreign_toplevel_handle_v1_done() override
    {
        m_appId = m_pendingAppId;
        m_activated = m_pendingActivated;
        m_fullScreen = m_pendingFullScreen;
        if (m_done)
            m_done();
    }

    void zwlr_foreign_toplevel_handle_v1_closed() override { m_closed(); }

private:
    std::function<void()> m_closed;
    std::function<void()> m_done;
    QString m_pendingAppId;
    QString m_appId;
    bool m_pendingActivated = false;
    bool m_pendingFullScreen = false;
    bool m_activated = false;
    bool m_fullScreen = false;
    std::vector<::wl_output *> m_outputs;
};

class ToplevelManager : public QWaylandClientExtensionTemplate<ToplevelManager>,
                        public QtWayland::zwlr_foreign_toplevel_manager_v1
{
public:
    explicit ToplevelManager(std::function<void(::zwlr_foreign_toplevel_handle_v1 *)> added)
        : QWaylandClientExtensionTemplate<ToplevelManager>(3), m_added(std::move(added))
    {
        initialize();
    }

    ~ToplevelManager() override
    {
        // The protocol has no destructor request: the compositor is asked to stop telling, and
        // the proxy goes at once, so that what it still sends meanwhile is dropped unread.
        if (!isActive())
            return;
        if (!m_finished)
            stop();
        wl_proxy_destroy(reinterpret_cast<wl_proxy *>(object()));
    }

protected:
    void
    zwlr_foreign_toplevel_manager_v1_toplevel(::zwlr_foreign_toplevel_handle_v1 *handle) override
    {
        m_added(handle);
    }

    void zwlr_foreign_toplevel_manager_v1_finished() override { m_finished = true; }

private:
    std::function<void(::zwlr_foreign_toplevel_handle_v1 *)> m_added;
    bool m_finished = false;
};

// The compositor tells of each window as it opens, changes and closes; what it told is kept
// here and read whenever asked, without a round trip.
class ForeignToplevels : public ToplevelsPort
{
public:
    explicit ForeignToplevels(wl_display *display) : m_display(display) {}

    ~ForeignToplevels() override
    {
        m_handles.clear();
        m_manager.reset();
        wl_display_flush(m_display);
    }

    bool start()
    {
        m_manager = std::make_unique<ToplevelManager>(
            [this](::zwlr_foreign_toplevel_handle_v1 *handle) { add(handle); });
        return m_manager->isActive();
    }

    QList<Toplevel> toplevels() const override
    {
        QList<Toplevel> list;
        list.reserve(qsizetype(m_handles.size()));
        for (const auto &[id, handle] : m_handles)
            list.append({id, handle->appId()});
        return list;
    }

    void close(quint64 id) override
    {
        const auto found = m_handles.find(id);
        if (found == m_handles.end())
            return;
        found->second->close();
        wl_display_flush(m_display);
    }

private:
    void add(::zwlr_foreign_toplevel_handle_v1 *object)
    {
        const quint64 id = ++m_lastId;
        // Destroying the handle from within its own last event is safe: nothing of it is
        // touched after the event returns.
        auto handle = std::make_unique<Handle>(object, [this, id] { m_handles.erase(id); });
        if (m_handles.size() < maxToplevels)
            m_handles.emplace(id, std::move(handle));
    }

    wl_display *m_display;
    std::unique_ptr<ToplevelManager> m_manager;
    std::map<quint64, std::unique_ptr<Handle>> m_handles;
    quint64 m_lastId = 0;
};

// Whether the activated window is full screen, from the compositor's window list: a listener
// of its own, told of every window's states and outputs as they change.
class ForeignFullScreen : public ToplevelStatesPort
{
public:
    explicit ForeignFullScreen(wl_display *display) : m_display(display) {}

    ~ForeignFullScreen() override
    {
        m_handles.clear();
        m_manager.reset();
        wl_display_flush(m_display);
    }

    bool start()
    {
        m_manager = std::make_unique<ToplevelManager>(
            [this](::zwlr_foreign_toplevel_handle_v1 *handle) { add(handle); });
        return m_manager->isActive();
    }

    bool activeWindowFullScreen(const QRectF &screen) const override
    {
        for (const auto &[id, handle] : m_handles) {
            if (!handle->activated() || !handle->fullScreen())
                continue;
            // A compositor that names no output puts the window on the notch's screen.
            if (handle->outputs().empty())
                return true;
            for (::wl_output *output : handle->outputs()) {
                if (const QScreen *on = screenOf(output); !on || QRectF(on->geometry()) == screen)
                    return true;
            }
        }
        return false;
    }

private:
    static const QScreen *screenOf(::wl_output *output)
    {
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        for (QScreen *screen : QGuiApplication::screens()) {
            if (native->nativeResourceForScreen("output", screen) == output)
                return screen;
        }
        return nullptr;
    }

    void add(::zwlr_foreign_toplevel_handle_v1 *object)
    {
        const quint64 id = ++m_lastId;
        auto handle = std::make_unique<Handle>(
            object,
            [this, id] {
                m_handles.erase(id);
                tell();
            },
            [this] { tell(); });
        if (m_handles.size() < maxToplevels)
            m_handles.emplace(id, std::move(handle));
    }

    void tell()
    {
        if (changed)
            changed();
    }

    wl_display *m_display;
    std::unique_ptr<ToplevelManager> m_manager;
    std::map<quint64, std::unique_ptr<Handle>> m_handles;
    quint64 m_lastId = 0;
};

wl_display *qtDisplay()
{
    return static_cast<wl_display *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
}

} // namespace

std::unique_ptr<ToplevelStatesPort> createForeignFullScreen()
{
    wl_display *display = qtDisplay();
    if (!display)
        return nullptr;
    auto fullScreen = std::make_unique<ForeignFullScreen>(display);
    if (!fullScreen->start())
        return nullptr;
    return fullScreen;
}

std::unique_ptr<ToplevelsPort> createForeignToplevels()
{
    auto *display = static_cast<wl_display *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    if (!display)
        return nullptr;
    auto toplevels = std::make_unique<ForeignToplevels>(display);
    if (!toplevels->start())
        return nullptr;
    return toplevels;
}
