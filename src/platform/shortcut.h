#pragma once
// The launcher on the user's desktop: TevrinLudora.desktop in the XDG desktop folder.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/result.h"

namespace ludora::platform {

// XDG_DESKTOP_DIR of the user's user-dirs.dirs, else ~/Desktop.
Result<std::filesystem::path> desktop_folder();

// Replaces desktop/TevrinLudora.desktop with a launcher of executable, run in its folder, with
// the program's icon.
Result<void> write_desktop_shortcut(const std::filesystem::path& desktop, const std::filesystem::path& executable);

// The name the launcher's Icon= gives: desktops look it up in the icon themes.
std::string desktop_icon_name();

// Installs png (a square PNG) as the program's icon where the XDG icon theme rules look for it:
// data_home/icons/hicolor/<size>x<size>/apps/<desktop_icon_name()>.png. Its path.
Result<std::filesystem::path> install_desktop_icon(const std::filesystem::path& data_home,
                                                   std::span<const std::uint8_t> png);

// The launcher of the running executable in the desktop folder.
Result<void> create_desktop_shortcut();

}  // namespace ludora::platform
