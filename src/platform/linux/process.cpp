#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/system_error.h"

namespace ludora::platform {

Result<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Error{error.message()};
  return path;
}

Result<std::filesystem::path> current_directory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  if (error) return Error{error.message()};
  return path;
}

Result<void> set_environment(std::string_view name, std::string_view value) {
  if (::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0) {
    return Error{system_error_text(errno)};
  }
  return {};
}

}  // namespace ludora::platform
