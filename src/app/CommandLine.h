// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// What a start of fenlo was asked to do.
struct CommandLine
{
    enum class Action
    {
        Run,
        ShowHelp,
        ShowVersion,
        Fail
    };
    Action action = Action::Run;
    // Quit the Fenlo that runs in this session and take its place.
    bool replace = false;
    // Open the settings window, in the Fenlo that runs already if there is one.
    bool settings = false;
    // Why the arguments were refused, for Fail.
    QString error;

    bool operator==(const CommandLine &) const = default;
};

// Reads the program's arguments, the program's name first. Help and version win over
// anything else given with them, even arguments that are not understood, so that both work
// before the display is reached.
CommandLine parseCommandLine(const QStringList &arguments);
// The arguments without those Qt's GUI layer takes for itself (-display NAME, -platform NAME
// and the like), so that they can be read before the display is reached.
QStringList withoutQtOptions(const QStringList &arguments);

// The help printed by --help, in the process's language; the manual page is made from the
// English one.
QString helpText();
// "fenlo" and the version it was built as.
QString versionText();
