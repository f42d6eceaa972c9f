#include "core/game_directory.h"

#include "build_settings.h"
#include "core/fatal.h"
#include "core/settings_store.h"

namespace ludora {

namespace {

#ifdef _WIN32
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif

// The stored directory when it is a non-empty text under "gamePath"."path".
std::optional<std::string> stored_root(const SettingsStore& store) {
  auto entry = store.get("gamePath");
  if (!entry || !entry->is_object()) return std::nullopt;
  auto path = entry->find("path");
  if (path == entry->end() || !path->is_string()) return std::nullopt;
  auto text = path->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string default_game_root(const platform::DriveList& list) {
  std::string candidate = list.system_drive;
  std::uint64_t best = 0;
  for (const auto& drive : list.drives) {
    if (drive.mount_point == list.system_drive) continue;
    if (drive.available_bytes > best) {
      candidate = drive.mount_point;
      best = drive.available_bytes;
    }
  }
  return candidate + build::PRODUCT_NAME + separator;
}

std::string get_game_root(App& app, const DriveEnumerator& drives) {
  auto opened = app.stores.open("config.dat");
  if (!opened) stop_program("");
  SettingsStore& store = *opened.value();
  if (auto root = stored_root(store)) return *root;

  auto list = drives();
  if (!list) stop_program("无法获取挂载点", list.error());
  std::string root = default_game_root(list.value());
  store.set("gamePath", nlohmann::json{{"path", root}});
  if (auto saved = store.save(); !saved) stop_program("保存配置失败!", saved.error());
  return root;
}

std::string get_game_root(App& app) { return get_game_root(app, platform::enumerate_drives); }

}  // namespace ludora
