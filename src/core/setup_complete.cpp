/*
 * Records the two start-up reports under app.setup_mutex and, when the second arrives, closes the
 * splash window and shows the main one; set_complete_command wraps this for the bridge.
 */
#include "core/setup_complete.h"

#include <mutex>
#include <string>

#include "common/log.h"

namespace ludora {

namespace {

constexpr std::string_view target = "app_lib";

// Window failures during the hand-over are logged, not fatal: the report itself has been taken.
void hand_over(App& app) {
  // Without a window system the hand-over does nothing.
  if (app.windows == nullptr) return;
  if (auto* splash = app.windows->window("splashscreen")) {
    if (auto closed = splash->close(); !closed) log::warn(target, "关闭启动窗口失败: " + closed.error());
  } else {
    log::warn(target, "启动窗口不存在");
  }
  if (auto* main = app.windows->window("main")) {
    if (auto shown = main->show(); !shown) log::warn(target, "显示主窗口失败: " + shown.error());
  } else {
    log::warn(target, "主窗口不存在");
  }
}

}  // namespace

Result<void> set_complete(App& app, std::string_view task) {
  std::lock_guard lock(app.setup_mutex);
  SetupState& state = app.setup;
  // Taken before the update, so only the report that turns both flags true performs the hand-over;
  // a report after both are set finds was_complete true.
  const bool was_complete = state.frontend_task && state.backend_task;
  if (task == "frontend") {
    state.frontend_task = true;
  } else if (task == "backend") {
    state.backend_task = true;
  } else {
    return Error{std::string(invalid_task_text)};
  }
  if (!was_complete && state.frontend_task && state.backend_task) hand_over(app);
  return {};
}

Task<Answer> set_complete_command(App& app, Args args) {
  auto done = set_complete(app, args.text(0));
  co_return done ? Answer::null() : Answer::reject(done.error());
}

}  // namespace ludora
