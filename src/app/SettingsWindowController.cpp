#include "app/SettingsWindowController.h"

void SettingsWindowController::show(AppSettings &)
{
    // The settings window is not built yet; the menu entry is already wired to here.
}
