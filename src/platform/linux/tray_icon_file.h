#pragma once
// The file that hands the tray icon to the indicator by name: one per running instance, named
// by the process, in the user's runtime folder.
#include <filesystem>
#include <string_view>

namespace ludora::platform {

// <identifier>-tray-<pid of this process>.png in folder.
std::filesystem::path tray_icon_file(const std::filesystem::path& folder, std::string_view identifier);

// Removes what runs that ended without cleaning up left in folder: regular files named
// <identifier>-tray-<pid>.png whose process no longer runs. Links and other names stay.
void remove_stale_tray_icons(const std::filesystem::path& folder, std::string_view identifier);

}  // namespace ludora::platform
