#pragma once
// The running process as the operating system sees it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "common/result.h"

namespace ludora::platform {

// Full path of the running executable.
Result<std::filesystem::path> executable_path();

// The process's working directory.
Result<std::filesystem::path> current_directory();

// Sets a variable of the process environment; processes started later inherit it.
Result<void> set_environment(std::string_view name, std::string_view value);

// Runs fn on a new thread with a stack of that many bytes and waits for it to end. An error
// when the thread cannot be started.
Result<void> run_on_thread(std::size_t stack_bytes, std::function<void()> fn);

// Ends the process with code at once, without running destructors.
[[noreturn]] void end_process(int code);

}  // namespace ludora::platform
