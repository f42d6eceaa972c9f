/*
 * Wraps an open directory descriptor and resolves every entry against it with the *at calls. Later
 * operations therefore act on that same directory even if its path is renamed or replaced; path_
 * serves only for error text and for the paths of child folders. The ownership checks demand a
 * directory that belongs to the effective user and is not writable by others.
 */
#include "platform/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/system_error.h"

namespace ludora::platform {

namespace {

Error os_error(int code) { return system_failure(code); }

// A non-directory fails with ENOTDIR. A folder owned by another user or writable by others is
// refused with ErrorKind::refused.
Result<void> check_own(const struct stat& info, const std::filesystem::path& path) {
  if (!S_ISDIR(info.st_mode)) return system_failure(ENOTDIR, path.string() + ": ");
  if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH) != 0) {
    return Error{path.string() + ": 不属于当前用户或可被他人写入", ErrorKind::refused};
  }
  return {};
}

}  // namespace

Result<Folder> Folder::open(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return os_error(errno);
  return Folder(std::move(fd), path);
}

Result<Folder> Folder::child(std::string_view name, bool create) const {
  const std::string entry(name);
  // With create, an existing entry is reused (EEXIST is accepted), and the new directory's 0777 is
  // cut down by the umask. O_NOFOLLOW then makes a symlink at that name fail instead of being
  // followed.
  if (create && ::mkdirat(fd_.get(), entry.c_str(), 0777) != 0 && errno != EEXIST) return os_error(errno);
  UniqueFd fd(::openat(fd_.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return os_error(errno);
  return Folder(std::move(fd), path_ / entry);
}

Result<bool> Folder::holds(std::string_view name) const {
  struct stat info {};
  // Links are not followed, so a dangling symlink still counts as held.
  if (::fstatat(fd_.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  return os_error(errno);
}

Result<void> Folder::remove(std::string_view name) const {
  // With flags 0, unlinkat removes only non-directories; a folder at the name fails.
  if (::unlinkat(fd_.get(), std::string(name).c_str(), 0) != 0) return os_error(errno);
  return {};
}

Result<void> Folder::rename(std::string_view from, std::string_view to) const {
  // Both names are in this folder, and an existing target is replaced in one step.
  if (::renameat(fd_.get(), std::string(from).c_str(), fd_.get(), std::string(to).c_str()) != 0) return os_error(errno);
  return {};
}

Result<void> Folder::require_own() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return system_failure(errno, path_.string() + ": ");
  return check_own(info, path_);
}

bool is_own_or_missing_folder(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();  // lstat of "x/" would follow a link x
  struct stat info {};
  // A missing path passes, and any other lstat failure fails. Since lstat does not follow a
  // symlink, a link at the path is not a directory and is refused.
  if (::lstat(text.c_str(), &info) != 0) return errno == ENOENT;
  return check_own(info, path).ok();
}

}  // namespace ludora::platform
