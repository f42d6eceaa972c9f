#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "common/system_error.h"
#include "platform/file_writer.h"
#include "platform/folder.h"
#include "platform/unique_fd.h"

namespace ludora::platform {

namespace {

Error os_error(const std::string& what, int code = errno) { return system_failure(code, what + ": "); }

// Writes all of content to fd and flushes it to the disk; errno tells why not.
bool write_all(const UniqueFd& fd, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd.get(), content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return ::fsync(fd.get()) == 0;
}

// The file a chain of links at path ends in (path itself when it is no link). Relative links
// count from the folder of the link.
Result<std::filesystem::path> link_target(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    auto next = std::filesystem::read_symlink(path, error);
    if (error) return system_failure(error.value(), path.string() + ": ");
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return os_error(path.string(), ELOOP);
}

}  // namespace

Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO without a writer, or a device, must not wait. The kind is checked
  // on the opened file, so nothing can swap it in between.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    // No such file, also where a file stands in place of one of its folders.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return os_error(path.string());
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return os_error(path.string());
  if (!S_ISREG(info.st_mode)) return Error{path.string() + ": not a regular file", ErrorKind::refused};
  std::string content;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(path.string());
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(content));
}

Result<bool> create_new_file(const std::filesystem::path& path, std::string_view content) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    if (errno == EEXIST) return false;
    return os_error(path.string());
  }
  if (!write_all(fd, content) || !fd.close()) {
    auto error = os_error(path.string());
    fd.reset();
    ::unlink(path.c_str());
    return error;
  }
  return true;
}

namespace {

// The new file of a write of path: in its folder, named after it (mkostemp fills in the X).
std::filesystem::path copy_pattern(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  return folder / ("." + path.filename().string() + ".XXXXXX");
}

bool is_copy_of(const std::string& name, const std::string& pattern) {
  constexpr std::size_t filled = 6;
  const std::string prefix = pattern.substr(0, pattern.size() - filled);
  return name.size() == pattern.size() && name.starts_with(prefix) &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", prefix.size()) ==
             std::string::npos;
}

}  // namespace

Result<void> remove_leftover_copies(const std::filesystem::path& link) {
  auto resolved = link_target(link);
  if (!resolved) return resolved.failure();
  std::optional<Error> failed;
  for (const std::filesystem::path& path : {link, resolved.value()}) {
    const std::filesystem::path pattern = copy_pattern(path);
    const std::string pattern_name = pattern.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(pattern.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
      const std::filesystem::path& copy = entry->path();
      struct stat info {};
      // Only files: a folder or anything else of such a name is no copy of ours.
      if (!is_copy_of(copy.filename().string(), pattern_name) || ::lstat(copy.c_str(), &info) != 0 ||
          !S_ISREG(info.st_mode)) {
        continue;
      }
      if (::unlink(copy.c_str()) != 0 && errno != ENOENT && !failed) failed = os_error(copy.string());
    }
    if (error && error != std::errc::no_such_file_or_directory && !failed) {
      failed = system_failure(error.value(), pattern.parent_path().string() + ": ");
    }
  }
  if (failed) return *failed;
  return {};
}

Result<void> write_file_atomically(const std::filesystem::path& link, std::string_view content) {
  auto resolved = link_target(link);
  if (!resolved) return resolved.failure();
  const std::filesystem::path& path = resolved.value();
  const std::filesystem::path folder_path = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  auto failed = [&path](const Error& error) { return Error{path.string() + ": " + error.text, error.kind}; };
  auto folder = Folder::open(folder_path);
  if (!folder) return failed(folder.failure());
  auto created = FileWriter::create(folder.value(), path.filename().string(), Temporary::unique, 0600);
  if (!created) return failed(created.failure());
  FileWriter file = std::move(created).value();
  if (auto wrote = file.write(content); !wrote) return failed(wrote.failure());
  if (auto committed = file.commit(); !committed) return failed(committed.failure());
  // Make the rename itself durable.
  ::fsync(folder.value().descriptor());
  return {};
}

}  // namespace ludora::platform
