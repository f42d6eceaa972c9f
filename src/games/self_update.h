#pragma once
// The start-up task: the update check, the self-update, the desktop shortcut and the
// "backend" report.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/runtime.h"

namespace ludora {

struct App;

// candidate is newer than current when both read as versions (numeric parts, then an optional
// pre-release after "-" and build data after "+") and candidate orders after current. A text
// that does not read as a version is never newer.
bool is_newer_version(std::string_view candidate, std::string_view current);

// The manifest is a small document; a longer answer is not read.
inline constexpr std::size_t manifest_size_limit = std::size_t{1} << 20;

struct UpdateSettings {
  std::string manifest_url;
  std::string publisher_public_key_pem;
  std::string current_version;
  std::function<Result<std::filesystem::path>()> executable;  // the running executable
  std::function<Result<void>()> create_shortcut;              // the desktop shortcut
  std::function<void(int)> exit;                              // ends the process
  // The splash window never waits without end: the manifest exchange as a whole, and the
  // release body between two bytes.
  std::chrono::milliseconds manifest_limit{std::chrono::seconds(15)};
  std::chrono::milliseconds release_stall_limit{std::chrono::seconds(20)};
};

// The settings of this build for the running executable.
UpdateSettings build_update_settings(App& app);

enum class UpdateOutcome { up_to_date, restarting };

// Looks for a newer release and, when there is one, fetches, verifies and starts it and then
// calls settings.exit(0) (restarting). An answer of the update server outside 2xx fails the check.
Task<Result<UpdateOutcome>> check_update(UpdateSettings settings);

// check_update with this build's settings, then the shortcut, one second, and "backend".
Task<void> version_check_task(App& app);
Task<void> version_check_task(App& app, UpdateSettings settings);

}  // namespace ludora
