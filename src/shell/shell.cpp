#include "shell/shell.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "build_settings.h"
#include "common/log.h"
#include "core/fatal.h"
#include "core/settings_store.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "platform/protection.h"
#include "platform/shortcut.h"
#include "platform/signals.h"
#include "platform/user_dirs.h"
#include "shell/app_config.h"
#include "shell/bridge.h"
#include "shell/command_dispatcher.h"
#include "shell/logger.h"
#include "shell/setup_step.h"
#include "shell/window_commands.h"

namespace ludora {

namespace {

// A second launch's arguments and working directory are not used: the running instance only
// brings its main window up.
void single_instance_callback(App& app, const std::vector<std::string>& /*args*/, const std::string& /*cwd*/) {
  show_main_window(app);
}

// The interface's file for a request path, by the table's lookup rule.
std::optional<platform::Asset> serve(const AssetTable& table, std::string_view path) {
  auto found = lookup(table, path);
  if (!found) return std::nullopt;
  Asset& asset = found.value();
  return platform::Asset{std::string(asset.content_type), std::move(asset.bytes)};
}

// Where the program's own end goes: to the desktop once it exists. An end asked for before (a
// termination signal in the first moments of the start) is kept and carried out then.
class ProgramEnd {
 public:
  void exit(int code) {
    std::lock_guard lock(mutex_);
    if (desktop_ != nullptr) {
      desktop_->exit(code);
    } else if (!code_) {
      code_ = code;
    }
  }
  void reach(platform::Desktop& desktop) {
    std::lock_guard lock(mutex_);
    desktop_ = &desktop;
    if (code_) desktop.exit(*code_);
  }

 private:
  std::mutex mutex_;
  platform::Desktop* desktop_ = nullptr;
  std::optional<int> code_;
};

}  // namespace

void run_shell(const AssetTable& assets, std::span<const std::uint8_t> icon_png) {
  const bool automation = platform::settle_automation();
  auto dirs = platform::user_dirs();
  if (!dirs) stop_program(shell_failure_text, dirs.error());

  ProgramEnd end;
  // SIGTERM, SIGINT and SIGHUP end the run as the tray's quit does (pending saves are written),
  // from the first moment on: before the windows exist as well.
  auto watched = platform::watch_termination_requests([&end] { end.exit(0); });

  Runtime runtime;
  SettingsStores stores(dirs.value().data);
  std::unique_ptr<platform::Desktop> desktop;
  App app{.runtime = runtime, .stores = stores, .windows = nullptr, .exit = [&end](int code) { end.exit(code); }};

  const AppContext context = build_context_or_end([] { return build_context(build::CURRENT_VERSION); });

  BridgeServices services;
  services.call = [&desktop](std::string label, std::string document, platform::PageCall call,
                             platform::EvalDone done) {
    desktop->call(std::move(label), std::move(document), std::move(call), std::move(done));
  };
  services.open_url = [](const std::string& url) { return platform::open_url(url); };
  services.protect = [](std::string_view text) { return platform::protect(text); };
  services.unprotect = [](std::string_view text) { return platform::unprotect(text); };
  services.dispatch = [](App& app, Invocation call) { return command_dispatcher(app, std::move(call)); };
  Bridge bridge(app, context.capability, std::move(services));

  platform::DesktopConfig config = own_origin_desktop(context.identifier, dirs.value().webview, dirs.value().runtime);
  config.windows = context.windows;
  config.assets = [&assets](std::string_view path) { return serve(assets, path); };
  config.icon_png.assign(icon_png.begin(), icon_png.end());
  config.automation = automation;
  config.on_start = [log_dir = dirs.value().logs, &watched, &desktop, icon_png]() -> Result<void> {
    if (auto started = logging::start_logger(log_dir); !started) return started;
    if (!watched) log::warn("app_lib", "无法处理终止信号: " + watched.error());
    // The desktop launcher names this icon (written by the start-up task).
    auto data_home = platform::data_home();
    auto icon = data_home ? platform::install_desktop_icon(data_home.value(), icon_png)
                          : Result<std::filesystem::path>(data_home.failure());
    if (!icon) log::warn("app_lib", "安装图标失败: " + icon.error());
    // The logger's third output: every record to every page as "log://log".
    logging::set_page_output([&desktop](std::string_view line, int level) {
      desktop->call_everywhere(
          emit_call("log://log", nlohmann::json{{"message", std::string(line)}, {"level", level}}));
    });
    return {};
  };
  config.on_message = [&bridge](platform::PageMessage message, platform::Reply reply) {
    bridge.handle(message, std::move(reply));
  };
  config.on_second_instance = [&app](std::vector<std::string> args, std::string cwd) {
    single_instance_callback(app, args, cwd);
  };
  config.on_ready = [&app, &desktop]() {
    setup_app(app, [&desktop](std::vector<platform::TrayItem> items, std::function<void(std::string)> handler) {
      return desktop->create_tray(std::move(items), std::move(handler));
    });
  };

  desktop = platform::make_desktop(std::move(config));
  app.windows = &desktop->windows();
  end.reach(*desktop);
  auto ended = desktop->run(0, nullptr);
  logging::set_page_output({});
  // The process ends without unwinding: a change made just before the exit is written now.
  stores.save_pending();
  logging::stop_logger();
  if (!ended) stop_program(shell_failure_text, ended.error());
  platform::end_process(ended.value());
}

}  // namespace ludora
