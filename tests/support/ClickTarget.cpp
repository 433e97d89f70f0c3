// SPDX-License-Identifier: GPL-3.0-or-later
// A plain window covering the screen, standing for whatever lies below the panel: it has a
// known colour, holds the keyboard, and reports every click and key it receives on standard
// output.
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <cstdio>

class ClickTarget : public QWidget
{
protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint at = event->globalPosition().toPoint();
        std::printf("click %d %d\n", at.x(), at.y());
        std::fflush(stdout);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        std::printf("key %s\n", qPrintable(event->text()));
        std::fflush(stdout);
    }
    void showEvent(QShowEvent *) override
    {
        activateWindow();
        std::printf("ready\n");
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ClickTarget target;
    target.setWindowFlags(Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x5b, 0x7f, 0xa6));
    target.setPalette(palette);
    target.setAutoFillBackground(true);
    target.setGeometry(QGuiApplication::primaryScreen()->geometry());
    target.show();
    return app.exec();
}
