#pragma once
// The shell assembly behind run(), with the interface's files and the window icon given, so
// that a build of the shell can carry other pages.
#include <cstdint>
#include <span>

#include "shell/asset_table.h"

namespace ludora {

// The text that a shell which cannot be built or started stops with.
inline constexpr const char* shell_failure_text = "运行 Ludora 应用程序时出错";

[[noreturn]] void run_shell(const AssetTable& assets, std::span<const std::uint8_t> icon_png);

}  // namespace ludora
