/*
 * Looks up the main window through the app's window registry and runs show, minimise, maximise and
 * close on it. Any window operation that reports failure goes through or_stop, which stops the
 * program with that step's own message, so callers never get a failed result back. Close does not
 * touch the window; it only sends exit code 0 through the app's exit hook.
 */
#include "shell/window_commands.h"

#include "core/fatal.h"

namespace ludora {

namespace {

// A registry that is still null and a registry with no "main" window both stop the program, so the
// returned reference can always be used.
platform::Window& main_window(App& app) {
  platform::Window* window = app.windows != nullptr ? app.windows->window("main") : nullptr;
  if (window == nullptr) stop_program("窗口不存在", "main");
  return *window;
}

void or_stop(const Result<void>& done, std::string_view message) {
  if (!done) stop_program(message, done.error());
}

}  // namespace

void show_main_window(App& app) {
  platform::Window& window = main_window(app);
  // A state that cannot be read counts as not minimised.
  if (auto minimized = window.is_minimized(); minimized && minimized.value()) {
    or_stop(window.unminimize(), "取消最小化失败");
  }
  or_stop(window.center(), "窗口居中失败");
  or_stop(window.show(), "显示窗口失败!");
  or_stop(window.set_focus(), "设置窗口聚焦失败!");
}

Answer window_minimize(App& app) {
  platform::Window& window = main_window(app);
  auto minimized = window.is_minimized();
  // Unlike show_main_window, a minimised state that cannot be read stops the program here.
  if (!minimized) stop_program("获取窗口最小化状态失败！", minimized.error());
  if (!minimized.value()) or_stop(window.minimize(), "最小化窗口失败！");
  return Answer::null();
}

Answer window_maximize(App& app) {
  platform::Window& window = main_window(app);
  auto maximized = window.is_maximized();
  if (!maximized) stop_program("获取窗口最大化状态失败！", maximized.error());
  if (maximized.value()) {
    or_stop(window.unmaximize(), "取消窗口最大化失败！");
  } else {
    or_stop(window.maximize(), "设置窗口最大化失败！");
  }
  return Answer::null();
}

Answer window_close(App& app) {
  app.exit(0);
  return Answer::null();
}

}  // namespace ludora
