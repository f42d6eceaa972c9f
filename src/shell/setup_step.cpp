#include "shell/setup_step.h"

#include <cstdio>
#include <system_error>

#include "core/fatal.h"
#include "core/game_directory.h"
#include "games/self_update.h"
#include "shell/window_commands.h"

namespace ludora {

namespace {

const std::vector<platform::TrayItem>& menu_items() {
  static const std::vector<platform::TrayItem> items = {
      {"关于", "关于"},
      {"显示", "显示Ludora"},
      {"退出", "退出Ludora"},
  };
  return items;
}

}  // namespace

std::span<const platform::TrayItem> tray_menu() { return menu_items(); }

Result<void> ensure_dir(const std::filesystem::path& path) {
  std::error_code error;
  // Anything at the path counts, a file too (and a link, even a dangling one).
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) return {};
  std::filesystem::create_directories(path, error);
  // The message names the folder: the stop message alone would not say which one.
  if (error) return Error{path.string() + ": " + error.message()};
  return {};
}

void setup_app(App& app, const TrayBuilder& tray, const StartupTask& startup_task) {
  // The folders are the directory text with the names appended directly, as stored.
  const std::string root = get_game_root(app);
  const std::string game_folder = root + "game";
  const std::string tool_folder = root + "tool";
  if (auto made = ensure_dir(root); !made) stop_program("创建目录失败!", made.error());
  if (auto made = ensure_dir(game_folder); !made) stop_program("创建游戏目录失败!", made.error());
  if (auto made = ensure_dir(tool_folder); !made) stop_program("创建工具目录失败!", made.error());

  auto built = tray(menu_items(), [&app](std::string id) { on_tray_menu_event(app, id); });
  if (!built) stop_program("初始化Ludora配置失败!", built.error());

  app.runtime.spawn(startup_task(app));
}

void setup_app(App& app, const TrayBuilder& tray) {
  setup_app(app, tray, [](App& app) { return version_check_task(app); });
}

void on_tray_menu_event(App& app, std::string_view id) {
  if (id == "关于") {
    std::fputs("关于 menu item was clicked\n", stdout);
    std::fflush(stdout);
  } else if (id == "显示") {
    show_main_window(app);
  } else if (id == "退出") {
    app.exit(0);
  }
}

}  // namespace ludora
