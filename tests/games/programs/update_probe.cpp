// The launcher's start without its windows: the entry's removal of old copies, then the start-up
// task with the update manifest and publisher key that the environment names, so that a test
// can run a whole self-update on this machine. The started copy inherits the environment.
//   LUDORA_PROBE_MANIFEST_URL  address of the update manifest
//   LUDORA_PROBE_PUBLISHER_KEY file holding the publisher's public key (PEM)
//   LUDORA_PROBE_DIR           folder for the log files and the settings
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/app.h"
#include "core/settings_store.h"
#include "games/self_update.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "shell/logger.h"
#include "shell/old_copies.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

[[noreturn]] void finish(int code) {
  ludora::logging::stop_logger();
  std::fflush(stdout);
  ludora::platform::end_process(code);
}

}  // namespace

int main() {
  (void)ludora::platform::set_environment("SPDLOG_LEVEL", "libpng=error");
  ludora::cleanup_old_versions();

  const std::filesystem::path folder = environment("LUDORA_PROBE_DIR");
  std::ifstream key_file(environment("LUDORA_PROBE_PUBLISHER_KEY"));
  std::stringstream key;
  key << key_file.rdbuf();
  if (folder.empty() || !ludora::logging::start_logger(folder / "logs")) {
    std::fprintf(stderr, "update-probe: LUDORA_PROBE_DIR is not usable\n");
    return 2;
  }

  ludora::Runtime runtime;
  ludora::SettingsStores stores(folder / "data");
  ludora::App app{.runtime = runtime, .stores = stores, .windows = nullptr, .exit = [](int code) { finish(code); }};
  ludora::UpdateSettings settings = ludora::build_update_settings(app);
  settings.manifest_url = environment("LUDORA_PROBE_MANIFEST_URL");
  settings.publisher_public_key_pem = key.str();
  ludora::asio::co_spawn(runtime.executor(), ludora::version_check_task(app, std::move(settings)),
                         ludora::asio::use_future)
      .get();
  std::printf("backend reported\n");
  finish(0);
}
