#pragma once
// The running process as the operating system sees it.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace ludora::platform {

// Full path of the running executable.
Result<std::filesystem::path> executable_path();

// The process's working directory.
Result<std::filesystem::path> current_directory();

// Sets a variable of the process environment; processes started later inherit it.
Result<void> set_environment(std::string_view name, std::string_view value);

}  // namespace ludora::platform
