#include "platform/release_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ludora::platform {

Result<void> flush_to_disk(std::FILE* file) {
  if (std::fflush(file) != 0) return Error{std::strerror(errno)};
  if (fsync(fileno(file)) != 0) return Error{std::strerror(errno)};
  return {};
}

Result<void> mark_executable(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Error{std::strerror(errno)};
  if (chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) != 0) return Error{std::strerror(errno)};
  return {};
}

}  // namespace ludora::platform
