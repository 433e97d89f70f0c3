// SPDX-License-Identifier: GPL-3.0-or-later
// A plain window of a known colour that goes into and out of full screen when told on standard
// input ("full", "normal"), asking the window manager as any program would, and says "ready"
// once shown and "full" or "normal" as its state changes.
#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

class FullScreenWindow : public QWidget
{
protected:
    void showEvent(QShowEvent *) override { say("ready"); }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            say(isFullScreen() ? "full" : "normal");
        QWidget::changeEvent(event);
    }

private:
    static void say(const char *line)
    {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FullScreenWindow window;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x3c, 0xa6, 0x5b));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowTitle(QStringLiteral("Full screen test window"));
    window.resize(400, 300);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray line = pending.left(end).trimmed();
            if (line == "full")
                window.showFullScreen();
            else if (line == "normal")
                window.showNormal();
        }
    });
    return app.exec();
}
