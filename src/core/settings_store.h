#pragma once
// Key-value stores kept as JSON files in the per-user data folder: one store per file name,
// shared by every user of the file (native code and the pages' store commands).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace ludora {

struct StoreOptions {
  // A change is written this long after the last change.
  std::chrono::milliseconds save_delay{100};
  // Called after each completed write of the file (delayed or explicit).
  std::function<void(const std::filesystem::path&)> after_write;
};

class SettingsStore {
 public:
  // A store of path holding entries (a JSON object), as load_settings_file read them.
  SettingsStore(std::filesystem::path path, StoreOptions options, nlohmann::json entries);
  // Writes a change still waiting for its delayed save.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  std::optional<nlohmann::json> get(std::string_view key) const;
  void set(std::string key, nlohmann::json value);
  // All entries as one JSON object.
  nlohmann::json entries() const;

  // Writes the whole object now. Saves never overlap, and each writes a state at least as new
  // as the one before it.
  Result<void> save();
  // Writes a change still waiting for its delayed save, now.
  void save_pending();

 private:
  void changed();
  void save_loop();

  const std::filesystem::path path_;
  const StoreOptions options_;

  mutable std::mutex entries_mutex_;
  nlohmann::json entries_ = nlohmann::json::object();

  std::mutex save_mutex_;

  std::mutex timer_mutex_;
  std::condition_variable timer_wake_;
  std::optional<std::chrono::steady_clock::time_point> save_due_;
  bool delayed_save_running_ = false;  // the saver has taken a due save and not yet written it
  bool stopping_ = false;
  std::thread saver_;
};

// The entries of the settings file at path: empty when there is no file. A file that was read
// but holds no JSON object is kept aside under a free backup name (path + ".bak", then ".bak.1",
// ...) that the log names, and gives an empty store too. The copies an earlier save left when it
// was cut short go first. An error naming path when something
// other than a regular file is there or it cannot be read: such a file is never replaced.
Result<nlohmann::json> load_settings_file(const std::filesystem::path& path);

class SettingsStores {
 public:
  // folder: where the store files live; empty when it cannot be determined.
  explicit SettingsStores(std::filesystem::path folder, StoreOptions options = {});

  // The one store of that file name, loaded at its first opening. An error when the folder is
  // unknown, name is not a plain file name, or the file cannot be loaded (load_settings_file).
  Result<std::shared_ptr<SettingsStore>> open(std::string_view name);
  // Writes every store's change still waiting for its delayed save; called before the process ends.
  void save_pending();
  const std::filesystem::path& folder() const { return folder_; }

 private:
  const std::filesystem::path folder_;
  const StoreOptions options_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<SettingsStore>, std::less<>> stores_;
};

}  // namespace ludora
