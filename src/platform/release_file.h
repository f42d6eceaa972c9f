#pragma once
// File steps for downloads: on the disk before they are renamed, and a verified release made runnable.
#include <cstdio>
#include <filesystem>

#include "common/result.h"

namespace ludora::platform {

// Flushes the stream and then the file's data to the disk.
Result<void> flush_to_disk(std::FILE* file);

// Lets the owner run the file (a verified release is started directly).
Result<void> mark_executable(const std::filesystem::path& path);

}  // namespace ludora::platform
