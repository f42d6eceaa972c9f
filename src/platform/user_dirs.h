#pragma once
// Per-user folders of the program, named by the application identifier.
#include <filesystem>

#include "common/result.h"

namespace ludora::platform {

struct UserDirs {
  std::filesystem::path data;     // settings (config.dat)
  std::filesystem::path keys;     // the protection key: a folder of its own, which no store name reaches
  std::filesystem::path logs;     // the log files
  std::filesystem::path webview;  // the web view's storage
  std::filesystem::path runtime;  // locks of the running instance; private to the user
};

// The folders for the current user; an error when no home folder can be found. Only the
// runtime folder is created here (it must exist with private permissions before use).
Result<UserDirs> user_dirs();

}  // namespace ludora::platform
