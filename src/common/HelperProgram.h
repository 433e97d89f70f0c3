// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Fenlo's helper programs (the media adapter and the like) sit beside the fenlo executable in
// a build, and under <prefix>/lib/fenlo (or libexec/fenlo) once installed. Returns the
// canonical path of the executable `name` in the first of those places that holds one, looked
// for from `programDir` (the running program's folder when empty); empty when none does.
QString locateHelper(const QString &name, const QString &programDir = {});
