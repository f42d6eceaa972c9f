#pragma once
// Folders only this user may enter (locks, sockets).
#include <filesystem>

#include "common/result.h"

namespace ludora::platform {

// Creates path with mode 0700 when it is missing; an error when it is not a folder, someone else
// owns it, or others may reach it.
Result<void> make_private_folder(const std::filesystem::path& path);

}  // namespace ludora::platform
