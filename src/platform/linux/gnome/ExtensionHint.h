// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QString>

// What a GNOME user is told, once, when Fenlo's Shell extension does not answer: without it the
// panel sees the pointer only over X11 windows and closes only after a pause.
namespace ExtensionHint {

// The extension's UUID, as `gnome-extensions` takes it.
inline constexpr auto uuid = "fenlo@fenlo.org";

QString title();
QString body();

// Shows the hint as a desktop notification; nothing is waited for.
void notify(const QDBusConnection &bus);

} // namespace ExtensionHint
