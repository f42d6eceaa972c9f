/*
 * Makes a folder private to the user, and accepts one that already exists only after checking it.
 */
#include "platform/linux/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/system_error.h"

namespace ludora::platform {

Result<void> make_private_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return system_failure(errno, path.string() + ": ");
  struct stat info {};
  // lstat does not follow links, so a symbolic link at path fails the folder check.
  if (::lstat(path.c_str(), &info) != 0) return system_failure(errno, path.string() + ": ");
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    return Error{path.string() + ": not a private folder of this user"};
  }
  return {};
}

}  // namespace ludora::platform
