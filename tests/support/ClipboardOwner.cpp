// SPDX-License-Identifier: GPL-3.0-or-later
// Owns the clipboard with a text and any marker types, like an application that copied them,
// and says which types it is asked for: clipboard-owner (TEXT | --bytes N) [TYPE=VALUE ...].
// --bytes N offers N bytes of text, too many to pass as an argument; a leading --exit-after MS
// ends it MS milliseconds after it owns the clipboard, as a program that copies and exits. Prints "ready" once it
// owns the clipboard and "asked TYPE" for every request; runs until it is ended.
#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

namespace {

class TellingMimeData : public QMimeData
{
protected:
    QVariant retrieveData(const QString &type, QMetaType preferred) const override
    {
        std::printf("asked %s\n", qPrintable(type));
        std::fflush(stdout);
        return QMimeData::retrieveData(type, preferred);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    int exitAfterMs = -1;
    if (arguments.size() > 2 && arguments.first() == QLatin1String("--exit-after")) {
        arguments.removeFirst();
        exitAfterMs = arguments.takeFirst().toInt();
    }
    auto *data = new TellingMimeData;
    QString text = arguments.takeFirst();
    if (text == QLatin1String("--bytes") && !arguments.isEmpty()) {
        const qsizetype size = arguments.takeFirst().toLongLong();
        text = QString(size, QLatin1Char('x'));
    }
    data->setText(text);
    for (const QString &marker : arguments) {
        const qsizetype equals = marker.indexOf(QLatin1Char('='));
        if (equals > 0)
            data->setData(marker.left(equals), marker.mid(equals + 1).toUtf8());
    }
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::printf("ready\n");
    std::fflush(stdout);
    if (exitAfterMs >= 0)
        QTimer::singleShot(exitAfterMs, &app, &QCoreApplication::quit);
    return app.exec();
}
