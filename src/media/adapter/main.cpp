// SPDX-License-Identifier: GPL-3.0-or-later
// Fenlo's media adapter: reports what the MPRIS players on the session bus play, one JSON
// record a line, and carries out transport commands on the player it reports.
//
//   fenlo-media-adapter stream [--no-diff] [--debounce=MS]
//   fenlo-media-adapter send 2|4|5          (play/pause, next, previous)
//   fenlo-media-adapter seek MICROSECONDS
#include "media/adapter/MediaStream.h"
#include "platform/linux/Mpris.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

enum ExitCode
{
    ok = 0,
    noPlayer = 1,
    usage = 2
};

// Where the stream keeps the name of the player it reports, for the one-shot commands that
// run as processes of their own. The runtime folder is the user's alone.
QString choiceFile()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir(runtime).exists())
        return {};
    return QDir(runtime).filePath(QStringLiteral("fenlo-media-player"));
}

// Writes a whole line; when nobody reads any more, the stream's work is over.
void writeLine(const QByteArray &record)
{
    const QByteArray line = record + '\n';
    const char *data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(ok);
        data += written;
        left -= written;
    }
}

int stream(QCoreApplication &app, const QStringList &options)
{
    int debounceMs = 200;
    for (const QString &option : options) {
        if (option.startsWith(QLatin1String("--debounce=")))
            debounceMs = option.mid(11).toInt();
        else if (option != QLatin1String("--no-diff"))
            return usage;
    }
    // Leave with the application that reads us, and notice a closed pipe as a write error.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::signal(SIGPIPE, SIG_IGN);
    MediaStream media(QDBusConnection::sessionBus(), debounceMs, choiceFile(), writeLine);
    media.start();
    return app.exec();
}

int send(const QString &number)
{
    static const QHash<QString, QString> methods = {
        {QStringLiteral("2"), QStringLiteral("PlayPause")},
        {QStringLiteral("4"), QStringLiteral("Next")},
        {QStringLiteral("5"), QStringLiteral("Previous")},
    };
    if (!methods.contains(number))
        return usage;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString player = playerForCommand(bus, choiceFile());
    if (player.isEmpty())
        return noPlayer;
    return Mpris::callPlayer(bus, player, methods.value(number)) ? ok : noPlayer;
}

int seek(const QString &microsecondsText)
{
    bool valid = false;
    const qint64 microseconds = microsecondsText.toLongLong(&valid);
    if (!valid || microseconds < 0)
        return usage;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString player = playerForCommand(bus, choiceFile());
    if (player.isEmpty())
        return noPlayer;
    return Mpris::setPosition(bus, player, microseconds) ? ok : noPlayer;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == QLatin1String("stream"))
        return stream(app, arguments.mid(1));
    if (command == QLatin1String("send") && arguments.size() == 2)
        return send(arguments[1]);
    if (command == QLatin1String("seek") && arguments.size() == 2)
        return seek(arguments[1]);
    return usage;
}
