// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the URL it is given through the system's workspace, as Fenlo does on its display.
#include "common/ProgramEnvironment.h"
#include "platform/Workspace.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Tuned as Fenlo tunes Qt for itself; the platform only where the caller chose none.
    ProgramEnvironment::setForThisProgram("QT_XCB_NO_MITSHM", "1");
    ProgramEnvironment::setForThisProgram("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    createSystemWorkspace()->open(QUrl::fromEncoded(argv[1]));
    return 0;
}
