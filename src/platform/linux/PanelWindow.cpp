#include "platform/PanelWindow.h"

#include "platform/linux/X11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

namespace {

// An override-redirect window: the window manager neither decorates, moves nor lists it,
// so it sits over the desktop's top panel, shows on every workspace, stays out of the
// taskbar, pager and window cycling, and is never activated by being shown.
class X11PanelWindow : public PanelWindow, private QAbstractNativeEventFilter
{
public:
    X11PanelWindow()
    {
        m_window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint |
                          Qt::WindowTransparentForInput);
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
        m_window.show();
        m_window.raise();
    }

    void setIgnoresMouseEvents(bool ignores) override
    {
        m_window.setFlag(Qt::WindowTransparentForInput, ignores);
    }

    void clearFocus() override
    {
        if (QQuickItem *item = m_window.activeFocusItem())
            item->setFocus(false);
        // Hand the keyboard back to whoever had it before a control here took it.
        Display *display = X11::display();
        if (display && m_previousFocus && QGuiApplication::focusWindow() == &m_window) {
            XSetInputFocus(display, m_previousFocus, RevertToPointerRoot, CurrentTime);
            XFlush(display);
        }
        m_previousFocus = 0;
    }

    void takeFocus() override
    {
        if (Display *display = X11::display(); display && !m_previousFocus) {
            int revert = 0;
            XGetInputFocus(display, &m_previousFocus, &revert);
            if (m_previousFocus == Window(m_window.winId()))
                m_previousFocus = 0;
        }
        m_window.requestActivate();
    }

    void setBodyShape(const QPainterPath &shape) override
    {
        m_shape = shape;
        applyShape();
    }

    QQuickWindow *quickWindow() override { return &m_window; }

private:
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
            }
        }
        return false;
    }

    // With a compositor the transparent pixels already show what lies below; without one
    // they would show black, so the window is cut to the body.
    // Called on every animation frame: only an actual change reaches the X server.
    void applyShape()
    {
        const QRegion mask = m_compositing || m_shape.isEmpty()
                                 ? QRegion()
                                 : QRegion(m_shape.toFillPolygon().toPolygon(), Qt::WindingFill);
        if (mask != m_window.mask())
            m_window.setMask(mask);
    }

    QQuickWindow m_window;
    QPainterPath m_shape;
    Atom m_compositorAtom = None;
    int m_xfixesEventBase = -1;
    bool m_compositing = true;
    Window m_previousFocus = 0;
};

} // namespace

std::unique_ptr<PanelWindow> createSystemPanelWindow()
{
    return std::make_unique<X11PanelWindow>();
}
