/*
 * Lists the working directory once and picks the regular .exe files that contain the product name
 * and are not the running executable. It then tries to delete them in up to old_copy_passes
 * passes, pausing old_copy_pause between passes and retrying only the ones that failed. The
 * OldCopyCleanup overload takes the deletion, the pause and the output stream as inputs. The
 * overload without arguments fills them with the filesystem delete and a thread sleep and writes
 * to std::cout.
 */
#include "shell/old_copies.h"

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "platform/process.h"

namespace ludora {

namespace {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a == b) return true;
  // Another spelling of the running executable's path (a link in the working directory's path)
  // must not get it deleted: on this system a running program can be unlinked.
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

bool is_old_version_exe(const std::filesystem::directory_entry& entry, const std::filesystem::path& executable) {
  if (same_file(entry.path(), executable)) return false;
  std::error_code error;
  // is_regular_file follows links, and an entry whose status cannot be read is skipped.
  if (!entry.is_regular_file(error) || error) return false;
  // The comparison is exact, so ".EXE" does not match.
  if (entry.path().extension().string() != ".exe") return false;
  return entry.path().filename().string().find(build::PRODUCT_NAME) != std::string::npos;
}

std::error_code remove_file(const std::filesystem::path& path) {
  std::error_code error;
  // remove returns false without an error when the path is already gone. Turning that into an
  // error makes the path count as failed and be retried.
  if (!std::filesystem::remove(path, error) && !error) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  return error;
}

void sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void cleanup_old_versions(const OldCopyCleanup& cleanup) {
  std::ostream& out = cleanup.out != nullptr ? *cleanup.out : std::cout;
  // Without its own path, the cleanup could not exclude the running executable, so it stops before
  // listing.
  if (!cleanup.executable) {
    out << "获取自身路径失败: " << cleanup.executable.error() << "\n" << std::flush;
    return;
  }
  const std::filesystem::path& executable = cleanup.executable.value();

  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  std::filesystem::directory_iterator listing(cleanup.working_dir, error);
  if (error) return;
  // An error during iteration ends the listing, keeping the candidates found so far.
  for (auto it = listing; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (is_old_version_exe(*it, executable)) candidates.push_back(it->path());
  }

  // Five passes at 500 ms give at most four pauses, or about two seconds.
  for (int pass = 1; pass <= old_copy_passes && !candidates.empty(); ++pass) {
    if (pass > 1) cleanup.pause(old_copy_pause);
    std::vector<std::filesystem::path> failed;
    for (const auto& path : candidates) {
      // An empty error_code converts to false, which means the deletion succeeded.
      if (auto removed = cleanup.remove(path); !removed) {
        out << "已删除: " << path.string() << "\n";
      } else {
        out << "删除 " << path.string() << " 失败: " << removed.message() << "\n";
        failed.push_back(path);
      }
    }
    out << std::flush;
    candidates = std::move(failed);
  }
}

void cleanup_old_versions() {
  auto working_dir = platform::current_directory();
  // A missing working directory ends the cleanup silently.
  if (!working_dir) return;
  OldCopyCleanup cleanup;
  cleanup.working_dir = working_dir.value();
  cleanup.executable = platform::executable_path();
  cleanup.remove = remove_file;
  cleanup.pause = sleep_for;
  cleanup_old_versions(cleanup);
}

}  // namespace ludora
