/*
 * Finds the game directory: get_game_root opens config.dat through app.stores and returns a stored
 * non-empty gamePath.path unchanged. Otherwise it picks a default with default_game_root, writes
 * it back as {"path": root} and saves at once. Every failure on that path ends the program through
 * stop_program.
 */
#include "core/game_directory.h"

#include <optional>
#include <vector>

#include "build_settings.h"
#include "common/log.h"
#include "core/fatal.h"
#include "core/settings_store.h"
#include "platform/folder.h"
#include "platform/paths.h"

namespace ludora {

namespace {

constexpr std::string_view target = "app_lib::helpers";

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

std::string default_game_root(const platform::DriveList& list, const FolderCheck& usable) {
  std::vector<bool> passed_over(list.drives.size(), false);
  for (;;) {
    std::optional<std::size_t> candidate;
    std::uint64_t best = 0;
    for (std::size_t i = 0; i < list.drives.size(); ++i) {
      const auto& drive = list.drives[i];
      if (drive.mount_point == list.system_drive || passed_over[i]) continue;
      // Strictly greater: a drive with 0 bytes available is never picked, and on a tie the earlier
      // drive stays.
      if (drive.available_bytes > best) {
        candidate = i;
        best = drive.available_bytes;
      }
    }
    // The system drive's root is returned without asking usable; with system C:, D: 10 bytes free
    // and E: 30, E is tried first, then D if E's root is refused, then C.
    if (!candidate) return list.system_drive + build::PRODUCT_NAME + platform::path_separator;
    std::string root = list.drives[*candidate].mount_point + build::PRODUCT_NAME + platform::path_separator;
    if (!usable || usable(root)) return root;
    // A refused root is excluded from every later pass.
    passed_over[*candidate] = true;
  }
}

std::string get_game_root(App& app, const DriveEnumerator& drives) {
  // Without a data folder the stop has no message; a settings file that cannot be used is named.
  if (app.stores.folder().empty()) stop_program("");
  auto opened = app.stores.open("config.dat");
  if (!opened) stop_program("读取配置失败!", opened.error());
  SettingsStore& store = *opened.value();
  if (auto root = stored_root(store)) return *root;
  // Whatever gamePath held that was not usable (a non-object, a missing or non-text path, an empty
  // text) is kept only to name it in the warning.
  const auto unusable = store.get("gamePath");

  auto list = drives();
  if (!list) stop_program("无法获取挂载点", list.error());
  std::string root = default_game_root(list.value(), platform::is_own_or_missing_folder);
  const nlohmann::json chosen = {{"path", root}};
  if (unusable) log::warn(target, "gamePath 的值 " + unusable->dump() + " 无效, 已替换为 " + chosen.dump());
  store.set("gamePath", chosen);
  if (auto saved = store.save(); !saved) stop_program("保存配置失败!", saved.error());
  return root;
}

std::string get_game_root(App& app) { return get_game_root(app, platform::enumerate_drives); }

}  // namespace ludora
