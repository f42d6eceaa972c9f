#include "platform/release_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/system_error.h"

namespace ludora::platform {

Result<void> flush_to_disk(std::FILE* file) {
  if (std::fflush(file) != 0) return Error{system_error_text(errno)};
  if (fsync(fileno(file)) != 0) return Error{system_error_text(errno)};
  return {};
}

Result<void> mark_executable(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Error{system_error_text(errno)};
  if (chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) != 0) return Error{system_error_text(errno)};
  return {};
}

}  // namespace ludora::platform
