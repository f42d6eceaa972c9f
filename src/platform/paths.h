#pragma once
// How this platform writes a path as text.
#include <filesystem>

namespace ludora::platform {

// Between the folder names of a path's text: "\" where the system writes it so, "/" here.
inline constexpr char path_separator = std::filesystem::path::preferred_separator;

}  // namespace ludora::platform
