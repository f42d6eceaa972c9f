#pragma once
// Replacing a file so that readers and crashes only ever see the old or the new content whole.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace ludora::platform {

// Writes content to a new file in the same folder, flushes it to the disk, then renames it over
// path. On failure path is left as it was.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace ludora::platform
