// SPDX-License-Identifier: GPL-3.0-or-later
// A window that starts a system drag of the files named on its command line when it is
// pressed and moved, as a file manager would: drag-source X Y WIDTH HEIGHT FILE...
// It prints "ready" once shown and "dropped ACTION" when the drag ends.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

class DragSource : public QWidget
{
public:
    QList<QUrl> urls;

protected:
    void mousePressEvent(QMouseEvent *event) override { m_pressedAt = event->position(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || m_dragging ||
            (event->position() - m_pressedAt).manhattanLength() < 6)
            return;
        m_dragging = true;
        auto *mime = new QMimeData;
        mime->setUrls(urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
        m_dragging = false;
    }
    void showEvent(QShowEvent *) override
    {
        std::printf("ready\n");
        std::fflush(stdout);
    }

private:
    QPointF m_pressedAt;
    bool m_dragging = false;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    DragSource source;
    for (const QString &file : args.mid(5))
        source.urls.append(QUrl::fromLocalFile(file));
    source.setWindowFlags(Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xe0, 0x90, 0x30));
    source.setPalette(palette);
    source.setAutoFillBackground(true);
    source.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    source.show();
    return app.exec();
}
