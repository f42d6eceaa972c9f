#include "platform/release_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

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

Result<void> allow_running_if_program(std::FILE* file) {
  char head[4] = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return Error{std::strerror(errno)};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  if (std::ferror(file)) return Error{std::strerror(errno)};
  const std::string_view start(head, got);
  const bool program = start == std::string_view("\x7f" "ELF", 4) || start.substr(0, 2) == "#!";
  if (!program) return {};
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return Error{std::strerror(errno)};
  if (fchmod(fileno(file), (info.st_mode & 07777) | S_IXUSR) != 0) return Error{std::strerror(errno)};
  return {};
}

}  // namespace ludora::platform
