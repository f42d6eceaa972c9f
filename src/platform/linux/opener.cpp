/*
 * Opens files and addresses for the user. A regular file the user may execute is started as a
 * detached program. Any other path goes to the desktop's default handler as a file URI, and
 * open_url hands its address straight to that handler. A detached start goes through a double fork
 * that reports whether the exec failed.
 */
#include "platform/opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gio/gio.h>

#include "common/system_error.h"
#include "platform/linux/detached_start.h"

extern char** environ;

namespace ludora::platform {

namespace detail {

// fork twice so that the program is adopted by init and never left as our zombie; the
// close-on-exec pipe tells whether the exec itself worked.
Result<void> start_detached(int (*exec)(const void* context), const void* context) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return system_failure(errno);
  pid_t middle = fork();
  if (middle < 0) {
    int error = errno;
    close(report[0]);
    close(report[1]);
    return system_failure(error);
  }
  if (middle == 0) {
    setsid();
    pid_t child = fork();
    if (child == 0) {
      int error = exec(context);
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    if (child < 0) {
      int error = errno;
      (void)!write(report[1], &error, sizeof error);
    }
    _exit(0);
  }
  // The parent closes its write end, so the read below ends at end of file once the program has
  // exec'd and the middle process has exited.
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole errno value means the exec or the second fork failed; zero bytes read means the exec
  // succeeded.
  if (got == static_cast<ssize_t>(sizeof error)) return system_failure(error);
  return {};
}

}  // namespace detail

namespace {

int exec_by_name(const void* context) {
  const auto* file = static_cast<const std::string*>(context);
  char* argv[] = {const_cast<char*>(file->c_str()), nullptr};
  execve(file->c_str(), argv, environ);
  return errno;
}

Result<void> start_detached(const std::string& file) { return detail::start_detached(exec_by_name, &file); }

Result<void> launch_default(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::string text = error != nullptr ? error->message : "no handler";
    if (error != nullptr) g_error_free(error);
    return Error{text};
  }
  return {};
}

}  // namespace

Result<void> open_path(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return system_failure(errno);
  // Example: a directory, or a file without execute permission, falls through to the default
  // handler.
  if (S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0) return start_detached(path.string());

  GError* error = nullptr;
  // The path is made absolute first, since a file URI names an absolute path.
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(path).c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string text = error != nullptr ? error->message : "invalid path";
    if (error != nullptr) g_error_free(error);
    return Error{text};
  }
  auto opened = launch_default(uri);
  g_free(uri);
  return opened;
}

Result<void> open_url(const std::string& url) { return launch_default(url.c_str()); }

}  // namespace ludora::platform
