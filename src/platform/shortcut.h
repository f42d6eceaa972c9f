#pragma once
// The launcher on the user's desktop: TevrinLudora.desktop in the XDG desktop folder.
#include <filesystem>

#include "common/result.h"

namespace ludora::platform {

// XDG_DESKTOP_DIR of the user's user-dirs.dirs, else ~/Desktop.
Result<std::filesystem::path> desktop_folder();

// Replaces desktop/TevrinLudora.desktop with a launcher of executable, run in its folder.
Result<void> write_desktop_shortcut(const std::filesystem::path& desktop, const std::filesystem::path& executable);

// The launcher of the running executable in the desktop folder.
Result<void> create_desktop_shortcut();

}  // namespace ludora::platform
