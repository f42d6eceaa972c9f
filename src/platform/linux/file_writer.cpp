#include "platform/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

#include "common/system_error.h"

namespace ludora::platform {

namespace {

constexpr int create_flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

Error os_error(int code = errno) { return system_failure(code); }

// Opens a new entry name in folder; an entry already there is EEXIST.
int create_entry(const Folder& folder, const std::string& name, mode_t mode) {
  return ::openat(folder.descriptor(), name.c_str(), create_flags, mode);
}

// A new entry ".<name>.XXXXXX" with six random letters and digits, as mkostemp makes one.
int create_unique(const Folder& folder, const std::string& name, mode_t mode, std::string& made) {
  constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = "." + name + ".";
    for (int i = 0; i < 6; ++i) made += letters[pick(random)];
    const int fd = create_entry(folder, made, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

Result<FileWriter> FileWriter::create(const Folder& folder, std::string name, Temporary temporary, mode_t mode) {
  std::string part;
  int fd = -1;
  if (temporary == Temporary::unique) {
    fd = create_unique(folder, name, mode, part);
  } else {
    part = name + ".part";
    fd = create_entry(folder, part, mode);
    // A leftover of an earlier run, or a link put in its place, is removed, not written through.
    if (fd < 0 && errno == EEXIST) {
      (void)folder.remove(part);
      if (temporary == Temporary::part) return os_error(EEXIST);
      fd = create_entry(folder, part, mode);
    }
  }
  if (fd < 0) return os_error();
  return FileWriter(folder, UniqueFd(fd), std::move(name), std::move(part));
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : folder_(other.folder_),
      fd_(std::move(other.fd_)),
      name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, {})),
      written_(other.written_) {}

FileWriter::~FileWriter() {
  fd_.reset();
  if (!temporary_.empty()) (void)folder_->remove(temporary_);
}

Result<void> FileWriter::write(std::string_view bytes) {
  const std::uint64_t offset = written_;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error();
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<std::uint64_t>(n);
  }
  // On its way to the disk now, so the flush before the rename has little left to wait for.
  // Whole pages only: a page still being filled would be under write-out when the next write
  // reaches it, and that write would wait for the disk. Only a hint: a failure shows at the flush.
  static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t begin = offset / page * page;
  const std::uint64_t end = written_ / page * page;
  if (end > begin) {
    (void)::sync_file_range(fd_.get(), static_cast<off_t>(begin), static_cast<off_t>(end - begin),
                            SYNC_FILE_RANGE_WRITE);
  }
  return {};
}

Result<void> FileWriter::allow_running_if_program() {
  char head[4] = {};
  const ssize_t got = ::pread(fd_.get(), head, sizeof head, 0);
  if (got < 0) return os_error();
  const std::string_view start(head, static_cast<std::size_t>(got));
  const bool program = start == std::string_view(
                                    "\x7f"
                                    "ELF",
                                    4) ||
                       start.substr(0, 2) == "#!";
  if (!program) return {};
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return os_error();
  if (::fchmod(fd_.get(), (info.st_mode & 07777) | S_IXUSR) != 0) return os_error();
  return {};
}

Result<void> FileWriter::commit() {
  // On the disk before the rename, so that a finished name never holds a cut file.
  if (::fsync(fd_.get()) != 0) return os_error();
  if (!fd_.close()) return os_error();
  if (auto renamed = folder_->rename(temporary_, name_); !renamed) return renamed;
  temporary_.clear();
  return {};
}

}  // namespace ludora::platform
