#include "core/settings_store.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "common/log.h"
#include "platform/atomic_file.h"

namespace ludora {

namespace {

constexpr std::string_view target = "app_lib::store";

nlohmann::json load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nlohmann::json::object();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_object()) return parsed;
  if (!text.empty()) {
    // Keep what cannot be read aside: the next save replaces the file.
    std::error_code error;
    auto backup = path;
    backup += ".bak";
    std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      log::warn(target, "保存损坏的配置文件失败: " + error.message());
    } else {
      log::warn(target, "配置文件不是 JSON 对象, 已另存为 " + backup.string());
    }
  }
  return nlohmann::json::object();
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path path, StoreOptions options)
    : path_(std::move(path)), options_(std::move(options)), entries_(load(path_)) {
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

bool SettingsStore::has(std::string_view key) const {
  std::lock_guard lock(entries_mutex_);
  return entries_.contains(key);
}

bool SettingsStore::remove(std::string_view key) {
  bool removed = false;
  {
    std::lock_guard lock(entries_mutex_);
    auto found = entries_.find(key);
    if (found != entries_.end()) {
      entries_.erase(found);
      removed = true;
    }
  }
  if (removed) changed();
  return removed;
}

void SettingsStore::clear() {
  {
    std::lock_guard lock(entries_mutex_);
    entries_ = nlohmann::json::object();
  }
  changed();
}

std::vector<std::string> SettingsStore::keys() const {
  std::lock_guard lock(entries_mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [key, value] : entries_.items()) out.push_back(key);
  return out;
}

std::size_t SettingsStore::size() const {
  std::lock_guard lock(entries_mutex_);
  return entries_.size();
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
    lock.unlock();
    if (auto saved = save(); !saved) log::error(target, "保存配置失败: " + saved.error());
    lock.lock();
  }
  lock.unlock();
  // A change made just before the end is not lost.
  save_pending();
}

void SettingsStore::save_pending() {
  {
    std::lock_guard lock(timer_mutex_);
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
  if (folder_.empty()) return Error{"no data folder"};
  // Names come from the pages too: only a plain file name inside the folder.
  const std::filesystem::path file(name);
  if (name.empty() || name == "." || name == ".." || file.filename() != file || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos) {
    return Error{"invalid store name: " + std::string(name)};
  }
  std::lock_guard lock(mutex_);
  if (auto found = stores_.find(name); found != stores_.end()) return found->second;
  auto store = std::make_shared<SettingsStore>(folder_ / file, options_);
  stores_.emplace(std::string(name), store);
  return store;
}

}  // namespace ludora
