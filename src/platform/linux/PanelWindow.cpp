// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PanelWindow.h"

#include "platform/linux/MenuWindow.h"
#include "platform/linux/SurfacePointer.h"
#include "platform/linux/X11.h"
#include "platform/linux/X11Panel.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>

#include <QtMath>

#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>
#include <xcb/xcb.h>

namespace {

// An override-redirect window: the window manager neither decorates, moves nor lists it,
// so it sits over the desktop's top panel, shows on every workspace, stays out of the
// taskbar, pager and window cycling, and is never activated by being shown. While it ignores
// the mouse only the drawn body takes the pointer (a right click on the notch is Fenlo's);
// everything else passes through to what lies below.
class X11PanelWindow : public PanelWindow, private QAbstractNativeEventFilter
{
public:
    explicit X11PanelWindow(std::shared_ptr<SurfacePointer> pointer = nullptr)
    {
        if (pointer) {
            m_pointerWatch = std::make_unique<PointerWatch>(
                std::move(pointer), [this] { return QPointF(m_window.position()); });
            m_window.installEventFilter(m_pointerWatch.get());
        }
        m_window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
        QSurfaceFormat format = m_window.format();
        format.setAlphaBufferSize(8);
        m_window.setFormat(format);
        m_window.setColor(Qt::transparent);
        m_window.setTitle(QStringLiteral("Fenlo"));
        watchCompositor();
    }

    ~X11PanelWindow() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    void setFrame(const QRectF &frame) override { m_window.setGeometry(frame.toAlignedRect()); }

    QRectF frame() const override { return QRectF(m_window.geometry()); }

    void orderFrontRegardless() override
    {
        // The input shape goes on before the window shows, so that it never takes a click
        // meant for what lies below.
        m_window.create();
        applyInputShape();
        m_ordered = true;
        if (!m_hidden || m_compositing) {
            m_window.show();
            m_window.raise();
        }
    }

    void setHidden(bool hidden) override
    {
        m_hidden = hidden;
        applyInputShape();
        applyVisibility();
    }

    void setIgnoresMouseEvents(bool ignores) override
    {
        m_ignoresMouse = ignores;
        applyInputShape();
    }

    void clearFocus() override
    {
        if (QQuickItem *item = m_window.activeFocusItem())
            item->setFocus(false);
        // Hand the keyboard back to whoever had it before a control here took it.
        // That may be nobody (None) or whichever window is under the pointer (PointerRoot);
        // a window that has gone meanwhile is an error the X connection ignores.
        Display *display = X11::display();
        if (display && m_previousFocus && hasKeyboard()) {
            XSetInputFocus(display, *m_previousFocus, RevertToPointerRoot, CurrentTime);
            XFlush(display);
        }
        m_previousFocus.reset();
    }

    void takeFocus() override
    {
        Display *display = X11::display();
        if (!display || hasKeyboard())
            return;
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        m_previousFocus = focus;
        m_window.requestActivate();
    }

    void setBodyShape(const QPainterPath &shape) override
    {
        m_shape = shape;
        applyShape();
    }

    QQuickWindow *quickWindow() override { return &m_window; }

    bool popupMenu(MenuModel &menu, const QPointF &at) override
    {
        if (!m_menuWindow || &m_menuWindow->menu() != &menu)
            m_menuWindow = std::make_unique<MenuWindow>(menu);
        m_menuWindow->popupBeside(QRect(at.toPoint(), QSize(1, 1)));
        return true;
    }

private:
    bool hasKeyboard() const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(X11::display(), &focus, &revert);
        return focus == Window(m_window.winId());
    }

    void watchCompositor()
    {
        Display *display = X11::display();
        if (!display)
            return;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
        m_compositorAtom = XInternAtom(display, name.constData(), False);
        int errorBase = 0;
        if (XFixesQueryExtension(display, &m_xfixesEventBase, &errorBase)) {
            XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_compositorAtom,
                                       XFixesSetSelectionOwnerNotifyMask |
                                           XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        m_compositing = XGetSelectionOwner(display, m_compositorAtom) != None;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || m_xfixesEventBase < 0)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == m_xfixesEventBase + XFixesSelectionNotify) {
            const bool compositing = XGetSelectionOwner(X11::display(), m_compositorAtom) != None;
            if (compositing != m_compositing) {
                m_compositing = compositing;
                applyShape();
                applyVisibility();
            }
        }
        return false;
    }

    // With a compositor the transparent pixels already show what lies below; without one
    // they would show black, so the window is cut to the body.
    // Called on every animation frame: only an actual change reaches the X server.
    void applyShape()
    {
        const QRegion mask = m_compositing || m_shape.isEmpty() ? QRegion() : bodyRegion();
        if (mask != m_window.mask())
            m_window.setMask(mask);
        applyInputShape();
    }

    // A hidden body fades out where something composites; elsewhere its transparent pixels
    // would show black, so the window leaves the screen until it is back.
    void applyVisibility()
    {
        if (!m_ordered)
            return;
        const bool shown = !m_hidden || m_compositing;
        if (shown == m_window.isVisible())
            return;
        if (shown) {
            m_window.show();
            m_window.raise();
        } else {
            m_window.hide();
        }
    }

    QRegion bodyRegion() const
    {
        return QRegion(m_shape.toFillPolygon().toPolygon(), Qt::WindingFill);
    }

    // Where the window takes the pointer: everywhere while open, the body alone while it
    // ignores the mouse, nowhere while hidden. Only an actual change reaches the X server.
    void applyInputShape()
    {
        Display *display = X11::display();
        if (!display || !m_window.handle())
            return;
        const std::optional<QRegion> input = m_hidden         ? std::optional<QRegion>(QRegion())
                                             : m_ignoresMouse ? std::optional<QRegion>(bodyRegion())
                                                              : std::nullopt;
        if (m_inputApplied && input == m_input)
            return;
        m_input = input;
        m_inputApplied = true;
        XserverRegion region = None;
        if (input) {
            // The server counts device pixels.
            const qreal scale = m_window.devicePixelRatio();
            std::vector<XRectangle> rectangles;
            for (const QRect &rect : *input) {
                const QRect device(QPoint(qFloor(rect.left() * scale), qFloor(rect.top() * scale)),
                                   QPoint(qCeil((rect.right() + 1) * scale) - 1,
                                          qCeil((rect.bottom() + 1) * scale) - 1));
                rectangles.push_back({short(device.x()), short(device.y()),
                                      static_cast<unsigned short>(device.width()),
                                      static_cast<unsigned short>(device.height())});
            }
            region = XFixesCreateRegion(display, rectangles.data(), int(rectangles.size()));
        }
        XFixesSetWindowShapeRegion(display, Window(m_window.winId()), ShapeInput, 0, 0, region);
        if (region != None)
            XFixesDestroyRegion(display, region);
        XFlush(display);
    }

    QQuickWindow m_window;
    std::unique_ptr<PointerWatch> m_pointerWatch;
    QPainterPath m_shape;
    Atom m_compositorAtom = None;
    int m_xfixesEventBase = -1;
    bool m_compositing = true;
    bool m_ignoresMouse = true;
    bool m_hidden = false;
    // The window has been put on the screen once.
    bool m_ordered = false;
    // The input shape last given to the server; none is the whole window.
    std::optional<QRegion> m_input;
    bool m_inputApplied = false;
    std::unique_ptr<MenuWindow> m_menuWindow;
    // Where the keyboard was before the panel took it; empty while the panel does not hold it.
    std::optional<Window> m_previousFocus;
};

} // namespace

std::unique_ptr<PanelWindow> createSystemPanelWindow()
{
    return std::make_unique<X11PanelWindow>();
}

std::unique_ptr<PanelWindow> createX11PanelWindow(std::shared_ptr<SurfacePointer> pointer)
{
    return std::make_unique<X11PanelWindow>(std::move(pointer));
}
