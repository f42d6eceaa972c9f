#include "core/settings_store.h"

#include <algorithm>
#include <system_error>

#include "common/log.h"
#include "platform/atomic_file.h"

namespace ludora {

namespace {

constexpr std::string_view target = "app_lib::store";

// Keeps a file that could not be used aside under the first backup name that is free: an
// earlier backup is never overwritten.
void keep_aside(const std::filesystem::path& path, const std::string& content) {
  constexpr int most_backups = 1000;
  for (int number = 0; number < most_backups; ++number) {
    auto backup = path;
    backup += number == 0 ? std::string(".bak") : ".bak." + std::to_string(number);
    auto created = platform::create_new_file(backup, content);
    if (!created) {
      log::warn(target, "保存损坏的配置文件失败: " + created.error());
      return;
    }
    if (created.value()) {
      log::warn(target, "配置文件不是 JSON 对象, 已另存为 " + backup.string());
      return;
    }
  }
  log::warn(target, "保存损坏的配置文件失败: " + path.string() + ".bak: no free backup name");
}

}  // namespace

Result<nlohmann::json> load_settings_file(const std::filesystem::path& path) {
  // A save cut short leaves its new copy behind, perhaps with a token that is no longer current.
  if (auto removed = platform::remove_leftover_copies(path); !removed) {
    log::warn(target, "删除临时配置文件失败: " + removed.error());
  }
  auto read = platform::read_regular_file(path);
  if (!read) return read.failure();
  if (!read.value()) return nlohmann::json::object();
  const std::string& text = *read.value();
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_object()) return parsed;
  // The next save replaces the file: what it held is kept aside first.
  if (!text.empty()) keep_aside(path, text);
  return nlohmann::json::object();
}

SettingsStore::SettingsStore(std::filesystem::path path, StoreOptions options, nlohmann::json entries)
    : path_(std::move(path)), options_(std::move(options)), entries_(std::move(entries)) {
  saver_ = std::thread([this] { save_loop(); });
}

SettingsStore::~SettingsStore() {
  {
    std::lock_guard lock(timer_mutex_);
    stopping_ = true;
  }
  timer_wake_.notify_all();
  saver_.join();
}

std::optional<nlohmann::json> SettingsStore::get(std::string_view key) const {
  std::lock_guard lock(entries_mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return *found;
}

void SettingsStore::set(std::string key, nlohmann::json value) {
  {
    std::lock_guard lock(entries_mutex_);
    entries_[std::move(key)] = std::move(value);
  }
  changed();
}

nlohmann::json SettingsStore::entries() const {
  std::lock_guard lock(entries_mutex_);
  return entries_;
}

Result<void> SettingsStore::save() {
  // The snapshot is taken under the save lock, so writes land in the order of their snapshots.
  std::lock_guard saving(save_mutex_);
  {
    // This write covers every change made so far: a delayed save still waiting is not needed.
    std::lock_guard timer(timer_mutex_);
    save_due_.reset();
  }
  std::string text;
  {
    std::lock_guard lock(entries_mutex_);
    text = entries_.dump(2);
  }
  std::error_code ignored;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ignored);
  auto written = platform::write_file_atomically(path_, text);
  if (written && options_.after_write) options_.after_write(path_);
  return written;
}

void SettingsStore::changed() {
  {
    std::lock_guard lock(timer_mutex_);
    save_due_ = std::chrono::steady_clock::now() + options_.save_delay;
  }
  timer_wake_.notify_all();
}

void SettingsStore::save_loop() {
  std::unique_lock lock(timer_mutex_);
  while (true) {
    if (stopping_) break;
    if (!save_due_) {
      timer_wake_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < *save_due_) {
      timer_wake_.wait_until(lock, *save_due_);
      continue;
    }
    save_due_.reset();
    delayed_save_running_ = true;
    lock.unlock();
    if (auto saved = save(); !saved) log::error(target, "保存配置失败: " + saved.error());
    lock.lock();
    delayed_save_running_ = false;
    timer_wake_.notify_all();
  }
  lock.unlock();
  // A change made just before the end is not lost.
  save_pending();
}

void SettingsStore::save_pending() {
  {
    // A delayed save under way is waited for: the process may end right after this returns.
    std::unique_lock lock(timer_mutex_);
    timer_wake_.wait(lock, [this] { return !delayed_save_running_; });
    if (!save_due_) return;
    save_due_.reset();
  }
  if (auto saved = save(); !saved) log::error(target, "保存配置失败: " + saved.error());
}

SettingsStores::SettingsStores(std::filesystem::path folder, StoreOptions options)
    : folder_(std::move(folder)), options_(std::move(options)) {}

void SettingsStores::save_pending() {
  std::lock_guard lock(mutex_);
  for (auto& [name, store] : stores_) store->save_pending();
}

Result<std::shared_ptr<SettingsStore>> SettingsStores::open(std::string_view name) {
  if (folder_.empty()) return Error{"no data folder", ErrorKind::invalid};
  // Names come from the pages too: only a plain file name inside the folder.
  const std::filesystem::path file(name);
  // A NUL would end the name early where the system reads it: "config.dat\0x" is config.dat.
  const bool control =
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  if (name.empty() || name == "." || name == ".." || control || file.filename() != file ||
      name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return Error{"invalid store name: " + std::string(name), ErrorKind::invalid};
  }
  std::lock_guard lock(mutex_);
  if (auto found = stores_.find(name); found != stores_.end()) return found->second;
  auto entries = load_settings_file(folder_ / file);
  if (!entries) return entries.failure();
  auto store = std::make_shared<SettingsStore>(folder_ / file, options_, std::move(entries.value()));
  stores_.emplace(std::string(name), store);
  return store;
}

}  // namespace ludora
