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

// A downloaded file that is a program of this system (a native executable, or a script that names
// its interpreter) becomes runnable by its owner, so that starting it runs it; any other file is
// left as it is and goes to the desktop's default handler. The stream is read from its start.
Result<void> allow_running_if_program(std::FILE* file);

}  // namespace ludora::platform
