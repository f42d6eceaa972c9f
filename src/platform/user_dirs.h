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
  // Locks of the running instance; private to the user: under XDG_RUNTIME_DIR, else in the
  // temporary folder, else (that one taken by someone else) inside the data folder.
  std::filesystem::path runtime;
};

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share); an error without a home folder.
Result<std::filesystem::path> data_home();

// The folders for the current user; an error when no home folder can be found. Only the
// runtime folder is created here (it must exist with private permissions before use).
Result<UserDirs> user_dirs();

}  // namespace ludora::platform
