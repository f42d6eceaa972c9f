#pragma once
// The windows of the desktop shell as the portable side sees them. Calls may come from any
// thread; the implementation carries them out on the main thread and waits for the outcome.
#include <string_view>

#include "common/result.h"

namespace ludora::platform {

class Window {
 public:
  virtual ~Window() = default;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> unmaximize() = 0;
  virtual Result<void> center() = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<void> close() = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The window of that label, or null when it does not exist (any more).
  virtual Window* window(std::string_view label) = 0;
};

}  // namespace ludora::platform
