// Opens the URL it is given through the system's workspace, as Fenlo does on its display.
#include "platform/Workspace.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    createSystemWorkspace()->open(QUrl::fromEncoded(argv[1]));
    return 0;
}
