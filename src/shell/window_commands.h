#pragma once
// Operations on the main window: showing it (tray, second launch) and the three commands of
// the interface's title bar. A failed window operation stops the program.
#include "core/app.h"
#include "core/command.h"

namespace ludora {

// Restores the main window when minimised, centres, shows and focuses it.
void show_main_window(App& app);

// Main-thread commands of the bridge; each answers null.
Answer window_minimize(App& app);
Answer window_maximize(App& app);  // a toggle: maximised windows are restored
Answer window_close(App& app);     // requests the program's exit with code 0

}  // namespace ludora
