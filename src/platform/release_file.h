#pragma once
// A release that is opened once and then checked, made runnable and started through that one
// descriptor, so that what runs is what was checked.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "platform/folder.h"
#include "platform/unique_fd.h"

namespace ludora::platform {

class ReleaseFile {
 public:
  // The file name in folder, without following a link: a regular file of the current user that
  // nobody else may write to.
  static Result<ReleaseFile> open(const Folder& folder, std::string_view name);
  // The same for a path (its folder's path is followed).
  static Result<ReleaseFile> open(const std::filesystem::path& path);

  ReleaseFile(ReleaseFile&& other) noexcept = default;
  ReleaseFile& operator=(ReleaseFile&&) = delete;
  ReleaseFile(const ReleaseFile&) = delete;
  ~ReleaseFile() = default;

  // The size it had when opened.
  std::uint64_t size() const { return size_; }
  // Exactly length bytes from offset with plain reads; a file that no longer holds them is an error.
  Result<void> read(std::uint64_t offset, unsigned char* out, std::size_t length) const;
  // Still the size it had when opened.
  Result<void> unchanged() const;
  // Whether name in folder still is this file.
  bool named_by(const Folder& folder, std::string_view name) const;
  // Lets everyone who may read it run it.
  Result<void> mark_executable() const;
  // Starts it as open_path starts a program: no arguments, a session of its own, not waited for,
  // the launcher's working directory and environment; program_name is its argv[0].
  Result<void> start(const std::filesystem::path& program_name) const;

 private:
  ReleaseFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace ludora::platform
