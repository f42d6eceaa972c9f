/*
 * Opens a release file through a folder descriptor and keeps that descriptor, so that each later
 * step works on the same inode even if the name is replaced. Opening refuses links, non-regular
 * files, and files that are not owned by the effective user or that others can write, and it
 * records the size at that moment. read() uses pread at given offsets, unchanged() compares the
 * current size with the recorded one, named_by() checks that a name still leads to this inode, and
 * start() executes the descriptor itself in a detached process.
 */
#include "platform/release_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/system_error.h"
#include "platform/linux/detached_start.h"

extern char** environ;

namespace ludora::platform {

namespace {

// Carries the descriptor and argv[0] to exec_descriptor; name borrows the string held by start(),
// so it lives only while that call runs.
struct Start {
  int fd;
  const char* name;
};

// A script is run by its interpreter through /dev/fd/N, which a close-on-exec descriptor would
// take away; only then is the descriptor handed on.
int exec_descriptor(const void* context) {
  const auto* start = static_cast<const Start*>(context);
  char* argv[] = {const_cast<char*>(start->name), nullptr};
  fexecve(start->fd, argv, environ);
  // Only ENOENT leads to the retry; any other failure is returned as it is.
  if (errno != ENOENT) return errno;
  int flags = fcntl(start->fd, F_GETFD);
  if (flags < 0 || fcntl(start->fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) return errno;
  fexecve(start->fd, argv, environ);
  return errno;
}

}  // namespace

Result<ReleaseFile> ReleaseFile::open(const Folder& folder, std::string_view name) {
  // O_NOFOLLOW makes a link in the last component fail the open, and O_NONBLOCK keeps a FIFO from
  // blocking it before S_ISREG rejects it.
  UniqueFd fd(::openat(folder.descriptor(), std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return system_failure(errno, "无法读取文件: ");
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_failure(errno, "无法读取文件: ");
  // Nobody but this user may change what is checked before it runs.
  const char* refusal = nullptr;
  if (!S_ISREG(info.st_mode)) {
    refusal = "无法读取文件: 不是普通文件";
  } else if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH) != 0) {
    refusal = "无法读取文件: 不属于当前用户或可被他人写入";
  }
  if (refusal != nullptr) return Error{refusal, ErrorKind::refused};
  // The size kept here is the length that read() callers work within and the value that
  // unchanged() compares against.
  return ReleaseFile(std::move(fd), static_cast<std::uint64_t>(info.st_size));
}

Result<ReleaseFile> ReleaseFile::open(const std::filesystem::path& path) {
  auto folder = Folder::open(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
  if (!folder) return Error{"无法读取文件: " + folder.error(), folder.failure().kind};
  return open(folder.value(), path.filename().string());
}

Result<void> ReleaseFile::read(std::uint64_t offset, unsigned char* out, std::size_t length) const {
  while (length > 0) {
    ssize_t got = ::pread(fd_.get(), out, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return system_failure(errno, "无法读取文件: ");
    // Zero bytes before the request is met means the file now ends earlier than it did at open.
    if (got == 0) return Error{"文件在校验时被改动", ErrorKind::io};
    out += got;
    offset += static_cast<std::uint64_t>(got);
    length -= static_cast<std::size_t>(got);
  }
  return {};
}

Result<void> ReleaseFile::unchanged() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return system_failure(errno, "无法读取文件: ");
  if (static_cast<std::uint64_t>(info.st_size) != size_) return Error{"文件在校验时被改动", ErrorKind::io};
  return {};
}

bool ReleaseFile::named_by(const Folder& folder, std::string_view name) const {
  struct stat mine {};
  struct stat named {};
  // With AT_SYMLINK_NOFOLLOW a link of that name is compared as itself, so it never matches; any
  // failed stat gives false.
  return ::fstat(fd_.get(), &mine) == 0 &&
         ::fstatat(folder.descriptor(), std::string(name).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

Result<void> ReleaseFile::mark_executable() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return system_failure(errno);
  // Each read bit gains its execute bit, so 0640 becomes 0750, and the owner gets execute in every
  // case.
  mode_t mode = info.st_mode & 07777;
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  if (::fchmod(fd_.get(), mode | S_IXUSR) != 0) return system_failure(errno);
  return {};
}

Result<void> ReleaseFile::start(const std::filesystem::path& program_name) const {
  const std::string name = program_name.string();
  Start start{fd_.get(), name.c_str()};
  return detail::start_detached(exec_descriptor, &start);
}

}  // namespace ludora::platform
