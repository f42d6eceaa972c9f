#pragma once
// A file written under a temporary name in its folder that takes its own name only once it is
// complete and on the disk, so that its name never holds a cut file. One that is dropped before
// then leaves nothing behind.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/folder.h"
#include "platform/unique_fd.h"

namespace ludora::platform {

// The temporary name, and what becomes of an entry already there. Nothing is ever written
// through an entry that is there: it is refused or removed, never opened.
enum class Temporary {
  part,        // "<name>.part"; an entry of that name is an error, and is removed for the next try
  fresh_part,  // "<name>.part"; an entry of that name (a leftover, a planted link) is removed first
  unique,      // ".<name>.XXXXXX", a name nobody else writes to at the same time
};

class FileWriter {
 public:
  // A new temporary file for name in folder, of mode (less the umask); folder must outlive it.
  static Result<FileWriter> create(const Folder& folder, std::string name, Temporary temporary, mode_t mode);

  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&&) = delete;
  FileWriter(const FileWriter&) = delete;
  ~FileWriter();  // removes the temporary file unless committed

  // Appends all of bytes and starts them on their way to the disk.
  Result<void> write(std::string_view bytes);
  // A file that is a program of this system (a native executable, or a script that names its
  // interpreter) becomes runnable by its owner, so that starting it runs it; any other file is
  // left as it is and goes to the desktop's default handler.
  Result<void> allow_running_if_program();
  // Flushes the file to the disk and gives it its name, replacing what had it.
  Result<void> commit();

  std::uint64_t written() const { return written_; }

 private:
  FileWriter(const Folder& folder, UniqueFd fd, std::string name, std::string temporary)
      : folder_(&folder), fd_(std::move(fd)), name_(std::move(name)), temporary_(std::move(temporary)) {}
  const Folder* folder_;
  UniqueFd fd_;
  std::string name_;
  std::string temporary_;
  std::uint64_t written_ = 0;
};

}  // namespace ludora::platform
