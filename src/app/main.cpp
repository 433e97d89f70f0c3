// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/FenloMain.h"

#include <QtQml/qqmlextensionplugin.h>

// Pulls in the static QML plugin, then runs fenloMain.
Q_IMPORT_QML_PLUGIN(FenloPlugin)

int main(int argc, char **argv)
{
    return fenloMain(argc, argv);
}
