#include "platform/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ludora::platform {

namespace {

std::string os_error(int code) { return std::strerror(code); }

Result<void> check_own(const struct stat& info, const std::filesystem::path& path) {
  if (!S_ISDIR(info.st_mode)) return Error{path.string() + ": " + os_error(ENOTDIR)};
  if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH) != 0) {
    return Error{path.string() + ": 不属于当前用户或可被他人写入"};
  }
  return {};
}

}  // namespace

Result<Folder> Folder::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error{os_error(errno)};
  return Folder(fd, path);
}

Folder::Folder(Folder&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

Result<Folder> Folder::child(std::string_view name, bool create) const {
  const std::string entry(name);
  if (create && ::mkdirat(fd_, entry.c_str(), 0777) != 0 && errno != EEXIST) return Error{os_error(errno)};
  int fd = ::openat(fd_, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Error{os_error(errno)};
  return Folder(fd, path_ / entry);
}

Result<bool> Folder::holds(std::string_view name) const {
  struct stat info {};
  if (::fstatat(fd_, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  return Error{os_error(errno)};
}

Result<std::FILE*> Folder::create_file(std::string_view name, mode_t mode) const {
  int fd = ::openat(fd_, std::string(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return Error{os_error(errno)};
  // Readable too: a finished download's first bytes tell whether it is a program.
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    int error = errno;
    ::close(fd);
    return Error{os_error(error)};
  }
  return file;
}

Result<void> Folder::remove(std::string_view name) const {
  if (::unlinkat(fd_, std::string(name).c_str(), 0) != 0) return Error{os_error(errno)};
  return {};
}

Result<void> Folder::rename(std::string_view from, std::string_view to) const {
  if (::renameat(fd_, std::string(from).c_str(), fd_, std::string(to).c_str()) != 0) return Error{os_error(errno)};
  return {};
}

Result<void> Folder::require_own() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Error{path_.string() + ": " + os_error(errno)};
  return check_own(info, path_);
}

bool is_own_or_missing_folder(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();  // lstat of "x/" would follow a link x
  struct stat info {};
  if (::lstat(text.c_str(), &info) != 0) return errno == ENOENT;
  return check_own(info, path).ok();
}

}  // namespace ludora::platform
