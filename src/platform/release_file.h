#pragma once
// File steps for downloads: on the disk before they are renamed, and a release that is opened
// once and then checked, made runnable and started through that one descriptor, so that what
// runs is what was checked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "platform/folder.h"

namespace ludora::platform {

// Flushes the stream and then the file's data to the disk.
Result<void> flush_to_disk(std::FILE* file);

// Starts writing the whole pages among length bytes from offset to the disk and does not wait
// for them, so that the final flush has little left to do; a page cut at the end goes with the
// next call's range. Only a hint: a failure here shows at the flush.
void start_write_back(std::FILE* file, std::uint64_t offset, std::uint64_t length);

class ReleaseFile {
 public:
  // The file name in folder, without following a link: a regular file of the current user that
  // nobody else may write to.
  static Result<ReleaseFile> open(const Folder& folder, std::string_view name);
  // The same for a path (its folder's path is followed).
  static Result<ReleaseFile> open(const std::filesystem::path& path);

  ReleaseFile(ReleaseFile&& other) noexcept;
  ReleaseFile& operator=(ReleaseFile&&) = delete;
  ReleaseFile(const ReleaseFile&) = delete;
  ~ReleaseFile();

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
  ReleaseFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// A downloaded file that is a program of this system (a native executable, or a script that names
// its interpreter) becomes runnable by its owner, so that starting it runs it; any other file is
// left as it is and goes to the desktop's default handler. The stream is read from its start.
Result<void> allow_running_if_program(std::FILE* file);

}  // namespace ludora::platform
