// SPDX-License-Identifier: GPL-3.0-or-later
// A program with one ordinary window under the application id given as its argument, which
// closes when asked to as its close button would; prints "ready" once the window is shown.
// With --busy it also keeps a core busy, so that it heads a list of processes by load.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

class Window : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0xe0, 0xa0, 0x40));
        if (!m_ready) {
            m_ready = true;
            std::puts("ready");
            std::fflush(stdout);
        }
    }

private:
    bool m_ready = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (!arguments.isEmpty() && !arguments.first().startsWith(QLatin1String("--")))
        QGuiApplication::setDesktopFileName(arguments.first());
    std::atomic<bool> running{true};
    std::thread busy;
    if (arguments.contains(QLatin1String("--busy")))
        busy = std::thread([&] {
            while (running) {
            }
        });
    Window window;
    window.resize(320, 200);
    window.show();
    const int status = app.exec();
    running = false;
    if (busy.joinable())
        busy.join();
    return status;
}
