/*
 * Lists the games installed under the game directory and answers the bridge's calls for that list
 * and for starting a program. installed_games walks each sub-folder of the root's "game" folder
 * and, for every non-folder entry whose name ends in ".exe", records that folder's name less one
 * leading "A". recent_games_answer wraps the list in a sorted JSON answer. start_procedure hands a
 * path to the opener on the runtime's blocking pool and answers with status 200 or 411.
 */
#include "games/installed_games.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "common/json_writer.h"
#include "core/app.h"
#include "core/game_directory.h"
#include "games/download.h"
#include "platform/opener.h"

namespace ludora {

namespace fs = std::filesystem;

std::string game_folder_id(std::string_view folder_name) {
  if (!folder_name.empty() && folder_name.front() == 'A') folder_name.remove_prefix(1);
  return std::string(folder_name);
}

bool has_exe_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A dot at index 0 is a hidden name, not an extension: "a.exe" passes, while ".exe" and "a.EXE"
  // do not, since the match is case-sensitive.
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "exe";
}

std::vector<std::string> installed_games(std::string_view game_root) {
  std::vector<std::string> names;
  // The root text is joined by plain concatenation, so it must already end in a separator.
  const fs::path games(std::string(game_root) + "game");
  std::error_code error;
  // A missing or unreadable game folder gives an empty list, not an error.
  if (!fs::is_directory(games, error)) return names;

  fs::directory_iterator folders(games, error);
  if (error) return names;
  for (; folders != fs::directory_iterator(); folders.increment(error)) {
    // A failed step ends the walk but keeps the names gathered so far.
    if (error) break;
    std::error_code entry_error;
    if (!folders->is_directory(entry_error)) continue;
    fs::directory_iterator files(folders->path(), entry_error);
    if (entry_error) continue;
    // Names that are not valid UTF-8 are mended to U+FFFD by the writer.
    const std::string id = game_folder_id(folders->path().filename().string());
    for (; files != fs::directory_iterator(); files.increment(entry_error)) {
      if (entry_error) break;
      std::error_code file_error;
      // Sub-folders are skipped, and so are entries whose type cannot be read.
      if (files->is_directory(file_error) || file_error) continue;
      // exists follows links, so a broken link is passed over.
      if (!files->exists(file_error)) continue;
      // The id is pushed once per executable, so a folder holding two ".exe" files is listed
      // twice.
      if (has_exe_extension(files->path().filename().string())) names.push_back(id);
    }
  }
  return names;
}

std::string recent_games_answer(std::string_view game_root) {
  nlohmann::json answer = {{"data", installed_games(game_root)}, {"msg", "获取成功"}, {"status", 200}};
  return json::write_sorted(answer);
}

std::string start_procedure_answer(const fs::path& path) {
  // The system reads a path only up to a NUL, so such a path would start another program.
  auto opened = has_control_character(path.native()) ? Result<void>(Error{"the path holds a NUL or control character"})
                                                     : platform::open_path(path);
  nlohmann::json answer = opened ? nlohmann::json{{"msg", "启动成功"}, {"status", 200}}
                                 : nlohmann::json{{"msg", "启动失败,错误信息: " + opened.error()}, {"status", 411}};
  return json::write_sorted(answer);
}

Answer get_recent_game(App& app) { return Answer::text(recent_games_answer(get_game_root(app))); }

Task<Answer> start_procedure(App& app, Args args) {
  const std::string& path = args.text(0);
  // Named before the co_await: GCC 12 destroys non-trivial temporaries of a co_await expression twice.
  auto start = [path] { return start_procedure_answer(path); };
  std::string answer = co_await app.runtime.blocking(std::move(start));
  co_return Answer::text(std::move(answer));
}

}  // namespace ludora
