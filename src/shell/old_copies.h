#pragma once
// Removal of older copies of the program from the working directory, left there by a
// self-update that started the newer copy.
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <system_error>

#include "common/result.h"

namespace ludora {

struct OldCopyCleanup {
  std::filesystem::path working_dir;
  Result<std::filesystem::path> executable = Error{""};
  // Deletes one file; an error code when it could not.
  std::function<std::error_code(const std::filesystem::path&)> remove;
  // Waits between passes.
  std::function<void(std::chrono::milliseconds)> pause;
  std::ostream* out = nullptr;
};

inline constexpr int old_copy_passes = 5;
inline constexpr std::chrono::milliseconds old_copy_pause{500};

// A file (links followed) other than the running executable, with the extension "exe" in lower
// case, whose name holds the product name (case matters).
bool is_old_version_exe(const std::filesystem::directory_entry& entry, const std::filesystem::path& executable);

// Deletes the old copies in the process's working directory, printing each outcome.
void cleanup_old_versions();
// The same with its inputs and effects given.
void cleanup_old_versions(const OldCopyCleanup& cleanup);

// The real effects: deletion of a file, a sleep of the thread.
std::error_code remove_file(const std::filesystem::path& path);
void sleep_for(std::chrono::milliseconds duration);

}  // namespace ludora
