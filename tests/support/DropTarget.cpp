// SPDX-License-Identifier: GPL-3.0-or-later
// A plain window covering the screen that takes file drops, standing for a file manager or
// any other application below the panel. It has a known colour, takes the keyboard focus when
// shown, prints "ready" with its window id, and prints "url ENCODED-URL" for every URL and
// "text TEXT" for the plain text of each drop it receives.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

class DropTarget : public QWidget
{
protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        for (const QUrl &url : event->mimeData()->urls())
            std::printf("url %s\n", url.toEncoded().constData());
        std::printf("text %s\n",
                    event->mimeData()->text().toUtf8().toPercentEncoding().constData());
        std::fflush(stdout);
        event->acceptProposedAction();
    }
    void showEvent(QShowEvent *) override
    {
        QTimer::singleShot(100, this, [this] {
            activateWindow();
            std::printf("ready %llu\n", static_cast<unsigned long long>(winId()));
            std::fflush(stdout);
        });
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DropTarget target;
    target.setAcceptDrops(true);
    target.setWindowFlags(Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x5b, 0x7f, 0xa6));
    target.setPalette(palette);
    target.setAutoFillBackground(true);
    target.setGeometry(QGuiApplication::primaryScreen()->geometry());
    target.show();
    return app.exec();
}
