/*
 * Lists the filesystems where the user can store files, read from the kernel's mount table in
 * /proc/self/mounts. A mount is skipped if its type is a pseudo type, its options hold "ro", its
 * mount point is not a directory, its filesystem was already listed, or the user cannot write to
 * it. The filesystem holding $HOME is reported at the home path rather than at its mount point,
 * and becomes the system drive. Free space for each drive comes from statvfs.
 */
#include "platform/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

#include "common/system_error.h"

namespace ludora::platform {

namespace {

// Kernel and memory filesystems that hold no user files.
constexpr std::array<std::string_view, 26> pseudo_types = {
    "proc",       "sysfs",      "devtmpfs", "devpts",          "tmpfs",       "ramfs",    "cgroup",
    "cgroup2",    "securityfs", "debugfs",  "tracefs",         "pstore",      "bpf",      "mqueue",
    "hugetlbfs",  "configfs",   "fusectl",  "autofs",          "binfmt_misc", "efivarfs", "nsfs",
    "rpc_pipefs", "selinuxfs",  "squashfs", "fuse.gvfsd-fuse", "fuse.portal"};

// Types must match exactly, so a FUSE filesystem such as "fuse.sshfs" is kept while "fuse.portal"
// is dropped.
bool is_pseudo(std::string_view type) {
  for (auto pseudo : pseudo_types) {
    if (type == pseudo) return true;
  }
  return false;
}

// /proc/self/mounts writes space, tab, newline and backslash in paths as octal escapes.
std::string unescape(std::string_view field) {
  // The condition i + 3 < size checks that all three digits exist, for example "My\040Disk"
  // becomes "My Disk". A backslash without three octal digits after it is copied unchanged.
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const auto digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out += static_cast<char>(std::strtol(std::string(digits).c_str(), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool read_only(std::string_view options) {
  std::size_t start = 0;
  // The <= lets the final token be checked; after it, start passes size and the loop ends. Only an
  // exact "ro" token counts, so "rw,noatime" or "errors=remount-ro" give false.
  while (start <= options.size()) {
    auto end = options.find(',', start);
    if (end == std::string_view::npos) end = options.size();
    if (options.substr(start, end - start) == "ro") return true;
    start = end + 1;
  }
  return false;
}

// A failed statvfs gives 0. f_bavail counts only the blocks open to unprivileged users, and
// f_frsize is their size.
std::uint64_t available(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

// "/mnt/usb" becomes "/mnt/usb/", "/" stays "/", and an empty path becomes "/".
std::string with_separator(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

Result<DriveList> enumerate_drives() {
  std::ifstream mounts("/proc/self/mounts");
  if (!mounts) return system_failure(errno, "/proc/self/mounts: ");

  const char* home_env = std::getenv("HOME");
  const std::string home = home_env != nullptr ? home_env : "";
  struct stat home_info {};
  // HOME must be set and stat-able, or no drive is matched to it and there is no system drive.
  const bool home_known = !home.empty() && ::stat(home.c_str(), &home_info) == 0;

  DriveList list;
  std::set<dev_t> seen;
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mount_field, type, options;
    if (!(fields >> device >> mount_field >> type >> options)) continue;
    if (is_pseudo(type) || read_only(options)) continue;
    const std::string mount_point = unescape(mount_field);
    struct stat info {};
    // Files bind-mounted over files (a container's /etc/hosts) are no drives.
    if (::stat(mount_point.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // A filesystem mounted at several places (bind mounts) is one drive.
    if (!seen.insert(info.st_dev).second) continue;
    // The home drive's writability is not checked through access, and its free space is measured
    // at the home path.
    const bool holds_home = home_known && info.st_dev == home_info.st_dev;
    const std::string root = holds_home ? home : mount_point;
    if (!holds_home && ::access(mount_point.c_str(), W_OK) != 0) continue;
    Drive drive{with_separator(root), available(root)};
    if (holds_home) list.system_drive = drive.mount_point;
    list.drives.push_back(std::move(drive));
  }
  // If the mount table held no entry for the home device, the home drive is still added, at the
  // front of the list.
  if (list.system_drive.empty() && home_known) {
    // The home folder's filesystem was not listed (a pseudo type such as tmpfs): it still is the system drive.
    Drive drive{with_separator(home), available(home)};
    list.system_drive = drive.mount_point;
    list.drives.insert(list.drives.begin(), std::move(drive));
  }
  return list;
}

}  // namespace ludora::platform
