// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QCoreApplication;

// Installs the Spanish catalogue when the process speaks Spanish, else the English one, which
// holds only plural forms. Returns whether a catalogue was installed.
bool installTranslations(QCoreApplication &app);
