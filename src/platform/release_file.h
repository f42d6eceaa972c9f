#pragma once
// File steps that a downloaded program needs before it can be started.
#include <cstdio>
#include <filesystem>

#include "common/result.h"

namespace ludora::platform {

// Flushes the stream and then the file's data to the disk.
Result<void> flush_to_disk(std::FILE* file);

// Lets the owner run the file (a verified release is started directly).
Result<void> mark_executable(const std::filesystem::path& path);

}  // namespace ludora::platform
