/*
 * Builds the application context from the build's configuration. The version is checked first;
 * after that come the identifier, the windows and a single capability whose allowed set holds
 * every plug-in command granted in config, each written as "plugin:<plugin>|<command>".
 * build_context_or_end runs a builder on a separate thread with an 8 MiB stack. If the builder
 * throws, it prints the reason and ends the process with code 101.
 */
#include "shell/app_config.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

#include "app_config_data.h"
#include "build_settings.h"
#include "common/version.h"
#include "core/fatal.h"
#include "platform/process.h"

namespace ludora {

namespace {

// 8 * 1024 * 1024 = 8388608 bytes, the 8MiB named in the failure text below.
constexpr std::size_t context_stack_bytes = std::size_t{8} * 1024 * 1024;

}  // namespace

std::set<std::string, std::less<>> allowed_plugin_commands() {
  std::set<std::string, std::less<>> allowed;
  for (const auto& [plugin, commands] : config::capability_grants) {
    // The plugin "store" with the command "load" gives "plugin:store|load", the key form
    // Capability::allows looks up.
    for (auto command : commands) allowed.insert("plugin:" + std::string(plugin) + "|" + std::string(command));
  }
  return allowed;
}

AppContext build_context(std::string_view version) {
  if (auto parsed = parse_version(version, VersionForm::semantic); !parsed) {
    throw std::runtime_error("version " + std::string(version) + ": " + parsed.error());
  }
  AppContext context;
  context.identifier = build::APP_IDENTIFIER;
  context.windows = config::windows(own_origin);
  context.capability = Capability{std::string(config::capability_window), allowed_plugin_commands()};
  return context;
}

AppContext build_context_or_end(const std::function<AppContext()>& build) {
  std::optional<AppContext> context;
  auto built = platform::run_on_thread(context_stack_bytes, [&context, &build]() {
    try {
      context.emplace(build());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "error while building the application context: %s\n", error.what());
      platform::end_process(101);
    }
  });
  if (!built) stop_program("unable to create thread with 8MiB stack");
  return std::move(*context);
}

}  // namespace ludora
