// SPDX-License-Identifier: GPL-3.0-or-later
// The least a program with Fenlo's heartbeat can cost, to measure Fenlo against: a bare Qt GUI
// program with one transparent, software-drawn Qt Quick window of the collapsed notch's size
// (190 × 32), asking the X server where the pointer is every 0.1 s. resident-cost runs it.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    QQuickWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                    Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput);
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
    window.setColor(Qt::transparent);
    window.setGeometry(0, 0, 190, 32);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { color: \"black\"; radius: 10 }", QUrl());
    std::unique_ptr<QQuickItem> body(qobject_cast<QQuickItem *>(component.create()));
    if (!body)
        return 1;
    body->setParentItem(window.contentItem());
    body->setSize(window.size());
    window.show();

    // A connection of its own, as Fenlo's pointer reader has.
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        std::free(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    });
    heartbeat.start(100);
    const int status = app.exec();
    xcb_disconnect(connection);
    return status;
}
