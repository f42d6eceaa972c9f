#include "platform/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "build_settings.h"
#include "platform/linux/private_folder.h"

namespace ludora::platform {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path{};
}

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

}  // namespace

Result<UserDirs> user_dirs() {
  const std::filesystem::path home = home_folder();
  std::filesystem::path data_home = xdg_variable("XDG_DATA_HOME");
  if (data_home.empty()) {
    if (home.empty()) return Error{"no home folder"};
    data_home = home / ".local" / "share";
  }
  UserDirs dirs;
  dirs.data = data_home / build::APP_IDENTIFIER;
  dirs.logs = dirs.data / "logs";
  dirs.webview = dirs.data / "webview";

  if (auto runtime_home = xdg_variable("XDG_RUNTIME_DIR"); !runtime_home.empty()) {
    dirs.runtime = runtime_home / build::APP_IDENTIFIER;
  } else {
    dirs.runtime = std::filesystem::temp_directory_path() /
                   (std::string(build::APP_IDENTIFIER) + "-" + std::to_string(::getuid()));
  }
  if (auto made = make_private_folder(dirs.runtime); !made) return Error{made.error()};
  return dirs;
}

}  // namespace ludora::platform
