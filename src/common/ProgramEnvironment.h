// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Fenlo tunes Qt through environment variables (the platform, how it draws), and those are
// meant for Fenlo alone: the programs it starts, such as the application that opens a shelved
// file, get the environment the user gave Fenlo.
namespace ProgramEnvironment {

// Sets `name` for this process unless the user already set it; call before the GUI starts.
void setForThisProgram(const char *name, const QByteArray &value);

// This process's environment without what setForThisProgram added.
QProcessEnvironment forChildren();

} // namespace ProgramEnvironment
