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

Result<std::filesystem::path> data_home() {
  if (auto data = xdg_variable("XDG_DATA_HOME"); !data.empty()) return data;
  const std::filesystem::path home = home_folder();
  if (home.empty()) return Error{"no home folder"};
  return home / ".local" / "share";
}

Result<UserDirs> user_dirs() {
  auto data = data_home();
  if (!data) return data.failure();
  UserDirs dirs;
  dirs.data = data.value() / build::APP_IDENTIFIER;
  dirs.keys = dirs.data / "keys";
  dirs.logs = dirs.data / "logs";
  dirs.webview = dirs.data / "webview";

  if (auto runtime_home = xdg_variable("XDG_RUNTIME_DIR"); !runtime_home.empty()) {
    dirs.runtime = runtime_home / build::APP_IDENTIFIER;
    if (auto made = make_private_folder(dirs.runtime); !made) return made.failure();
    return dirs;
  }
  // Without the session's folder: one of ours in the temporary folder, unless someone else got
  // there first; then one inside our own data folder, which nobody else can plant.
  std::error_code no_temp;
  const auto temp = std::filesystem::temp_directory_path(no_temp);
  dirs.runtime = temp / (std::string(build::APP_IDENTIFIER) + "-" + std::to_string(::getuid()));
  if (!no_temp && make_private_folder(dirs.runtime)) return dirs;
  dirs.runtime = dirs.data / "runtime";
  std::error_code ignored;
  std::filesystem::create_directories(dirs.data, ignored);
  if (auto made = make_private_folder(dirs.runtime); !made) return made.failure();
  return dirs;
}

}  // namespace ludora::platform
