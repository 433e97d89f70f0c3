// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/wayland/LayerShellPanel.h"

#include "platform/linux/SurfacePointer.h"

#include "qwayland-wlr-layer-shell-unstable-v1.h"

#include <QDropEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWaylandClientExtensionTemplate>
#include <qpa/qplatformnativeinterface.h>

#include <cstdio>
#include <functional>

#include <wayland-client.h>

namespace {

class LayerShell : public QWaylandClientExtensionTemplate<LayerShell>,
                   public QtWayland::zwlr_layer_shell_v1
{
public:
    // Version 3 is all the panel needs (KWin 5.27 offers no more); 4 adds keyboard on demand.
    LayerShell() : QWaylandClientExtensionTemplate<LayerShell>(4) { initialize(); }

    ~LayerShell() override
    {
        if (isInitialized() && QtWayland::zwlr_layer_shell_v1::version() >= 3)
            destroy();
    }
};

class LayerSurface : public QtWayland::zwlr_layer_surface_v1
{
public:
    LayerSurface(::zwlr_layer_surface_v1 *object, std::function<void()> configured,
                 std::function<void()> closed)
        : QtWayland::zwlr_layer_surface_v1(object), m_configured(std::move(configured)),
          m_closed(std::move(closed))
    {
    }

    ~LayerSurface() override { destroy(); }

protected:
    void zwlr_layer_surface_v1_configure(uint32_t serial, uint32_t, uint32_t) override
    {
        // The size is Fenlo's own choice; the compositor only confirms it.
        ack_configure(serial);
        m_configured();
    }

    void zwlr_layer_surface_v1_closed() override { m_closed(); }

private:
    std::function<void()> m_configured;
    std::function<void()> m_closed;
};

// The window gets no shell role from Qt (the bypass hint, with QT_WAYLAND_USE_BYPASSWINDOW-
// MANAGERHINT set at start) and is given the layer role here instead: on the overlay layer,
// hung from the top edge, taking the keyboard only while its note is typed into and pushing no
// window aside. It is never hidden (Qt would destroy its surface); what is not drawn is
// transparent, and the input region decides which part of it takes the pointer.
class LayerShellPanel : public PanelWindow
{
public:
    explicit LayerShellPanel(std::shared_ptr<SurfacePointer> pointer)
        : m_pointer(pointer),
          m_watch(std::move(pointer), [this] { return m_surfaceRect.topLeft(); })
    {
        m_window.setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                          Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        QSurfaceFormat format = m_window.format();
        format.setAlphaBufferSize(8);
        m_window.setFormat(format);
        m_window.setColor(Qt::transparent);
        m_window.setTitle(QStringLiteral("Fenlo"));
        m_window.installEventFilter(&m_watch);
        if (!m_shell.isActive())
            std::fputs("fenlo: the Wayland compositor offers no layer-shell; the panel cannot "
                       "be shown.\n",
                       stderr);
    }

    void setFrame(const QRectF &frame) override
    {
        m_frame = frame;
        place();
    }

    QRectF frame() const override { return m_frame; }

    void orderFrontRegardless() override
    {
        m_wanted = true;
        if (!m_layer)
            map();
    }

    void setIgnoresMouseEvents(bool ignores) override
    {
        if (ignores && !m_ignores) {
            // The input region shrinks under a resting pointer without a leave until it moves
            // again: the pointer has left the panel as far as the heartbeat is concerned.
            m_pointer->left();
        }
        m_ignores = ignores;
        applyInputRegion();
    }

    void setHidden(bool hidden) override
    {
        if (hidden && !m_hidden)
            m_pointer->left();
        m_hidden = hidden;
        applyInputRegion();
    }

    void setPointerAreas(const QRectF &collapsed, const QRectF &open) override
    {
        m_collapsedArea = collapsed;
        m_openArea = open;
        place();
    }

    void clearFocus() override
    {
        if (QQuickItem *item = m_window.activeFocusItem())
            item->setFocus(false);
        // The compositor hands the keyboard back to the window that had it.
        setKeyboardWanted(false);
    }

    void takeFocus() override { setKeyboardWanted(true); }

    // Wayland always composites: the transparent pixels show what lies below.
    void setBodyShape(const QPainterPath &) override {}

    QQuickWindow *quickWindow() override { return &m_window; }

private:
    // The surface covers the panel and the area around it in which the pointer still counts
    // as on the panel, so that it sees the pointer there; the top edge is the screen's.
    QRectF surfaceRect() const
    {
        QRectF rect = m_frame.united(m_openArea);
        rect.setTop(m_frame.top());
        return rect;
    }

    QScreen *screenOfFrame() const
    {
        const QPointF top(m_frame.center().x(), m_frame.top());
        for (QScreen *screen : QGuiApplication::screens())
            if (QRectF(screen->geometry()).contains(top))
                return screen;
        return QGuiApplication::primaryScreen();
    }

    void place()
    {
        if (m_frame.isEmpty())
            return;
        m_surfaceRect = surfaceRect().toAlignedRect();
        QScreen *screen = screenOfFrame();
        if (screen && screen != m_window.screen())
            m_window.setScreen(screen);
        m_window.setGeometry(m_surfaceRect);
        if (m_layer && outputOf(screen) != m_output) {
            // A layer surface stays on the output it was made for.
            remap();
            return;
        }
        if (m_layer) {
            applyLayerGeometry();
            m_window.update();
        }
        applyInputRegion();
    }

    static wl_output *outputOf(QScreen *screen)
    {
        if (!screen)
            return nullptr;
        return static_cast<wl_output *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForScreen("output", screen));
    }

    void applyLayerGeometry()
    {
        const QRect screen = m_window.screen() ? m_window.screen()->geometry() : QRect();
        m_layer->set_size(uint32_t(m_surfaceRect.width()), uint32_t(m_surfaceRect.height()));
        m_layer->set_margin(m_surfaceRect.top() - screen.top(), 0, 0,
                            m_surfaceRect.left() - screen.left());
    }

    void map()
    {
        if (!m_shell.isActive() || m_frame.isEmpty())
            return;
        m_window.create();
        auto *surface = static_cast<wl_surface *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface",
                                                                                &m_window));
        if (!surface)
            return;
        m_output = outputOf(m_window.screen());
        m_layer = std::make_unique<LayerSurface>(
            m_shell.get_layer_surface(surface, m_output,
                                      QtWayland::zwlr_layer_shell_v1::layer_overlay,
                                      QStringLiteral("fenlo")),
            [this] {
                if (m_wanted && !m_window.isVisible())
                    m_window.show();
            },
            [this] { QTimer::singleShot(0, &m_window, [this] { remap(); }); });
        m_layer->set_anchor(QtWayland::zwlr_layer_surface_v1::anchor_top |
                            QtWayland::zwlr_layer_surface_v1::anchor_left);
        // Placed against the output's own edges, over any bar, rather than inside the area
        // that other layers leave free (what a zone of 0 asks for).
        m_layer->set_exclusive_zone(-1);
        m_layer->set_keyboard_interactivity(keyboardInteractivity());
        applyLayerGeometry();
        // The first commit carries no buffer; the compositor answers with a configure, and
        // the window is shown (and drawn) once that has been acknowledged.
        wl_surface_commit(surface);
        applyInputRegion();
    }

    // The surface goes and a new one takes the layer role, on the output the panel is on now.
    void remap()
    {
        m_layer.reset();
        m_window.destroy();
        if (m_wanted)
            map();
    }

    bool offersKeyboardOnDemand() { return m_shell.QtWayland::zwlr_layer_shell_v1::version() >= 4; }

    // The layer takes the keyboard only while a control in it is typed into: on demand where
    // the compositor offers that (the user may click elsewhere and type there), else
    // exclusively, which ends when the panel collapses.
    uint32_t keyboardInteractivity()
    {
        if (!m_keyboardWanted)
            return QtWayland::zwlr_layer_surface_v1::keyboard_interactivity_none;
        return offersKeyboardOnDemand()
                   ? QtWayland::zwlr_layer_surface_v1::keyboard_interactivity_on_demand
                   : QtWayland::zwlr_layer_surface_v1::keyboard_interactivity_exclusive;
    }

    void setKeyboardWanted(bool wanted)
    {
        if (wanted == m_keyboardWanted)
            return;
        m_keyboardWanted = wanted;
        if (!m_layer)
            return;
        if (!wanted && !offersKeyboardOnDemand()) {
            // A layer that held the keyboard exclusively stays the active window on KWin 5.27
            // when it lets go, and keys go nowhere until the user clicks a window; once the
            // layer's surface goes, the compositor gives the keyboard back to the window that
            // had it. A new surface takes the layer's place, after the key or tick that asked
            // for this has been handled in the old one.
            QTimer::singleShot(0, &m_window, [this] {
                if (!m_keyboardWanted)
                    remap();
            });
            return;
        }
        m_layer->set_keyboard_interactivity(keyboardInteractivity());
        // The layer's state is applied with the surface's next commit; it is made now rather
        // than with the next frame, which may be long in coming.
        if (auto *surface = static_cast<wl_surface *>(
                QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface",
                                                                                    &m_window)))
            wl_surface_commit(surface);
        if (auto *display = static_cast<wl_display *>(
                QGuiApplication::platformNativeInterface()->nativeResourceForIntegration(
                    "wl_display")))
            wl_display_flush(display);
    }

    void applyInputRegion()
    {
        const QRectF area = (m_ignores ? m_collapsedArea : m_openArea).isEmpty()
                                ? QRectF(m_frame)
                                : (m_ignores ? m_collapsedArea : m_openArea);
        QRegion region = m_hidden
                             ? QRegion()
                             : QRegion(area.translated(-m_surfaceRect.topLeft()).toAlignedRect()) &
                                   QRect(QPoint(), m_surfaceRect.size());
        // An empty input region would be the whole surface.
        if (region.isEmpty())
            region = QRect(-2, -2, 1, 1);
        m_window.setMask(region);
    }

    std::shared_ptr<SurfacePointer> m_pointer;
    PointerWatch m_watch;
    QQuickWindow m_window;
    LayerShell m_shell;
    std::unique_ptr<LayerSurface> m_layer;
    wl_output *m_output = nullptr;
    QRectF m_frame;
    QRectF m_collapsedArea;
    QRectF m_openArea;
    QRect m_surfaceRect;
    bool m_ignores = true;
    // Out of the way of a full-screen window: the pointer passes everywhere.
    bool m_hidden = false;
    bool m_wanted = false;
    bool m_keyboardWanted = false;
};

} // namespace

std::unique_ptr<PanelWindow> createLayerShellPanel(std::shared_ptr<SurfacePointer> pointer)
{
    return std::make_unique<LayerShellPanel>(std::move(pointer));
}
