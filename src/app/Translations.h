#pragma once

class QCoreApplication;

// Installs the Spanish catalogue when the process speaks Spanish; English needs none.
// Returns whether a catalogue was installed.
bool installTranslations(QCoreApplication &app);
