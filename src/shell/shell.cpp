#include "shell/shell.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/protection.h"
#include "platform/user_dirs.h"
#include "shell/app_config.h"
#include "shell/bridge.h"
#include "shell/command_dispatcher.h"
#include "core/fatal.h"
#include "shell/logger.h"
#include "core/settings_store.h"
#include "shell/setup_step.h"
#include "shell/window_commands.h"

namespace ludora {

namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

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
  return platform::Asset{std::string(asset.content_type), std::string(asset.bytes.begin(), asset.bytes.end())};
}

}  // namespace

void run_shell(const AssetTable& assets, std::span<const std::uint8_t> icon_png) {
  const bool automation = platform::settle_automation();
  auto dirs = platform::user_dirs();
  if (!dirs) stop_program(shell_failure_text, dirs.error());

  Runtime runtime;
  SettingsStores stores(dirs.value().data);
  std::unique_ptr<platform::Desktop> desktop;
  App app{runtime, stores, dirs.value().data, dirs.value().logs, nullptr, [&desktop](int code) {
            if (desktop) desktop->exit(code);
          }};

  // The application context is built on a thread of its own with a large stack.
  std::optional<AppContext> context;
  auto built = platform::run_on_thread(context_stack_bytes, [&context]() {
    try {
      context.emplace(build_context());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "error while building the application context: %s\n", error.what());
      platform::end_process(101);
    }
  });
  if (!built) stop_program("unable to create thread with 8MiB stack");

  BridgeServices services;
  services.evaluate = [&desktop](std::string label, std::string script, platform::EvalDone done) {
    desktop->evaluate(std::move(label), std::move(script), std::move(done));
  };
  services.open_url = [](const std::string& url) { return platform::open_url(url); };
  services.protect = [](std::string_view text) { return platform::protect(text); };
  services.unprotect = [](std::string_view text) { return platform::unprotect(text); };
  services.dispatch = [](App& app, Invocation call) { return command_dispatcher(app, std::move(call)); };
  Bridge bridge(app, context->capability, std::move(services));

  platform::DesktopConfig config;
  config.identifier = context->identifier;
  config.scheme = std::string(page_scheme);
  config.web_data_dir = dirs.value().webview;
  config.runtime_dir = dirs.value().runtime;
  config.windows = context->windows;
  config.assets = [&assets](std::string_view path) { return serve(assets, path); };
  config.own_origin_script = page_bootstrap_script();
  config.icon_png.assign(icon_png.begin(), icon_png.end());
  config.automation = automation;
  config.on_start = [&app, &desktop]() -> Result<void> {
    if (auto started = logging::start_logger(app.log_dir); !started) return started;
    // The logger's third output: every record to every page as "log://log".
    logging::set_page_output([&desktop](std::string_view line, int level) {
      desktop->evaluate_everywhere(
          emit_script("log://log", nlohmann::json{{"message", std::string(line)}, {"level", level}}));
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
  auto ended = desktop->run(0, nullptr);
  logging::set_page_output({});
  // The process ends without unwinding: a change made just before the exit is written now.
  stores.save_pending();
  logging::stop_logger();
  if (!ended) stop_program(shell_failure_text, ended.error());
  platform::end_process(ended.value());
}

}  // namespace ludora
