#pragma once
// What every command and the setup step reach the rest of the program through.
#include <functional>
#include <mutex>

#include "common/runtime.h"
#include "platform/window_system.h"

namespace ludora {

class SettingsStores;

// The start-up reports of the interface and of the start-up task (see set_complete).
struct SetupState {
  bool frontend_task = false;
  bool backend_task = false;
};

struct App {
  Runtime& runtime;
  SettingsStores& stores;           // one store per file name, shared with the interface
  platform::WindowSystem* windows;  // null where no windows exist (tests)
  std::function<void(int)> exit;    // ends the program with that exit code

  std::mutex setup_mutex;  // guards setup, held across the hand-over
  SetupState setup;
};

}  // namespace ludora
