/*
 * Names a per-process tray icon file <identifier>-tray-<pid>.png in a folder and deletes such
 * files left behind by processes that have ended. remove_stale_tray_icons() keeps its own file,
 * files of running processes, links and anything that is not a regular file.
 */
#include "platform/linux/tray_icon_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string>
#include <system_error>

namespace ludora::platform {

namespace {

constexpr std::string_view infix = "-tray-";
constexpr std::string_view extension = ".png";

// Signal 0 only probes; success or EPERM means a process with that pid exists.
bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The pid in a file name of the pattern, if it is one.
std::optional<pid_t> icon_pid(std::string_view name, std::string_view identifier) {
  const std::string prefix = std::string(identifier) + std::string(infix);
  if (!name.starts_with(prefix) || !name.ends_with(extension)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  // A leading zero is refused so that each pid has one name, and from_chars refuses values that
  // overflow pid_t.
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

std::filesystem::path tray_icon_file(const std::filesystem::path& folder, std::string_view identifier) {
  // Identifier "app" in process 4242 gives app-tray-4242.png.
  return folder / (std::string(identifier) + std::string(infix) + std::to_string(::getpid()) + std::string(extension));
}

void remove_stale_tray_icons(const std::filesystem::path& folder, std::string_view identifier) {
  std::error_code error;
  // A failed read of the folder ends the sweep without reporting anything.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    const auto pid = icon_pid(path.filename().string(), identifier);
    // A file whose pid now belongs to another running process is kept.
    if (!pid || *pid == ::getpid() || process_runs(*pid)) continue;
    // lstat: a link of that name is not followed, and stays.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    ::unlink(path.c_str());
  }
}

}  // namespace ludora::platform
