/*
 * Starts the shell with the embedded assets and default window icon.
 */
#include "shell/run.h"

#include "shell/asset_table.h"
#include "shell/shell.h"

namespace ludora {

void run() { run_shell(embedded_assets(), default_window_icon()); }

}  // namespace ludora
