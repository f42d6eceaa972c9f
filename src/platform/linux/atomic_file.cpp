#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/system_error.h"

namespace ludora::platform {

namespace {

std::string os_error(const std::string& what) { return what + ": " + system_error_text(errno); }

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Error{os_error(temp)};

  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const auto error = os_error(temp);
      ::close(fd);
      ::unlink(temp.c_str());
      return Error{error};
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const auto error = os_error(temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return Error{error};
  }
  if (::close(fd) != 0) {
    const auto error = os_error(temp);
    ::unlink(temp.c_str());
    return Error{error};
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const auto error = os_error(path.string());
    ::unlink(temp.c_str());
    return Error{error};
  }
  // Make the rename itself durable.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace ludora::platform
