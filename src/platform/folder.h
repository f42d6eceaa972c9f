#pragma once
// Folders held open while files are made in them: every step below a folder goes by name
// inside that folder and never follows a link, so a link planted in the way leads nowhere.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/unique_fd.h"

namespace ludora::platform {

class Folder {
 public:
  // The folder at path; links in path itself are followed (the user chose it as it is).
  static Result<Folder> open(const std::filesystem::path& path);

  Folder(Folder&& other) noexcept = default;
  Folder& operator=(Folder&& other) noexcept = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() = default;

  // The folder name inside this one, made (mode 0777 less the umask) when missing and create is set.
  Result<Folder> child(std::string_view name, bool create) const;
  // Whether anything at all, a link included, is named name here.
  Result<bool> holds(std::string_view name) const;
  Result<void> remove(std::string_view name) const;
  Result<void> rename(std::string_view from, std::string_view to) const;
  // Refused unless the current user owns the folder and nobody else may write to it.
  Result<void> require_own() const;

  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return fd_.get(); }

 private:
  Folder(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

// Whether path may be taken as a folder of the current user: nothing is there yet (the user will
// make it), or a folder, not a link, that the user owns and nobody else may write to is.
bool is_own_or_missing_folder(const std::filesystem::path& path);

}  // namespace ludora::platform
