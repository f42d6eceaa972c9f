#pragma once
// The games installed in the game directory, and starting a program or opening a file.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"
#include "core/command.h"

namespace ludora {

// A folder's name with one leading "A" removed: A123 gives 123, AAx gives Ax.
std::string game_folder_id(std::string_view folder_name);

// True when the text after the last dot of name is exactly "exe" (a leading dot alone is none).
bool has_exe_extension(std::string_view name);

// The listed names of the executables one sub-folder deep in the game folder of game_root,
// in file-system order; unreadable folders are passed over.
std::vector<std::string> installed_games(std::string_view game_root);

// {"data":[...],"msg":"获取成功","status":200}
std::string recent_games_answer(std::string_view game_root);

// {"msg":"启动成功","status":200}, or status 411 with the opener's error text.
std::string start_procedure_answer(const std::filesystem::path& path);

// The bridge's handlers.
Answer get_recent_game(App& app);
Task<Answer> start_procedure(App& app, Args args);

}  // namespace ludora
