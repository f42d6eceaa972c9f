#pragma once
// Reading and replacing whole small files (the settings files), so that readers and crashes only
// ever see the old or the new content whole.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ludora::platform {

// The whole content of the regular file at path (links followed); nothing when no file is there.
// An error naming path when something else is there (a folder, a FIFO, a device) or it cannot be
// read. Never waits on a FIFO or a device.
Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& path);

// Creates path with content, flushed to the disk; false when anything is at path already, which
// is left as it was.
Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content);

// Removes the copies that write_file_atomically leaves when the program ends between writing one
// and renaming it over path: the files ".<name>.XXXXXX" next to path and next to the file that a
// link at path leads to.
// Only while nothing writes path. An error names a copy that stays.
Result<void> remove_leftover_copies(const std::filesystem::path& path);

// Writes content to a new file in the same folder, flushes it to the disk, then renames it over
// path. A link at path stays: the file it leads to is replaced. On failure path is left as it was.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace ludora::platform
