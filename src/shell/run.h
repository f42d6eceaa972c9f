#pragma once

namespace ludora {

// Assembles the desktop shell and runs its event loop; ends the process, never returns.
[[noreturn]] void run();

}  // namespace ludora
