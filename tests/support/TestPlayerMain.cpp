// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-alone test player for looking at Fenlo by hand:
//   fenlo-test-player TITLE ARTIST [COVER-FILE]   (plays on the session bus until killed)
#include "support/TestPlayer.h"

#include <QCoreApplication>
#include <QUrl>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    TestPlayer player(address, "fenlotest");
    if (!player.isRegistered())
        return 1;
    player.setPosition(42'000'000);
    player.setTrack(args.value(1, "Test Song"), {args.value(2, "Test Artist")}, 215'000'000,
                    args.size() > 3 ? QUrl::fromLocalFile(args[3]).toString() : QString());
    player.setStatus("Playing");
    return app.exec();
}
