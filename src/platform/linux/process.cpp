/*
 * Process-wide services: the paths of the executable and the working folder, setting an
 * environment variable, running a function on a thread with a chosen stack size and waiting for
 * it, and ending the process.
 */
#include "platform/process.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "common/system_error.h"

namespace ludora::platform {

Result<std::filesystem::path> executable_path() {
  std::error_code error;
  // /proc/self/exe links to the running program's file.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Error{error.message()};
  return path;
}

Result<std::filesystem::path> current_directory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  if (error) return Error{error.message()};
  return path;
}

Result<void> set_environment(std::string_view name, std::string_view value) {
  if (::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0) {
    return system_failure(errno);
  }
  return {};
}

Result<void> run_on_thread(std::size_t stack_bytes, std::function<void()> fn) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return Error{"pthread_attr_init"};
  struct Attributes {
    pthread_attr_t* held;
    ~Attributes() { pthread_attr_destroy(held); }
  } release{&attributes};
  if (pthread_attr_setstacksize(&attributes, stack_bytes) != 0) return Error{"pthread_attr_setstacksize"};
  auto work = std::make_unique<std::function<void()>>(std::move(fn));
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
        (*job)();
        return nullptr;
      },
      work.get());
  if (started != 0) return Error{std::strerror(started)};
  (void)work.release();  // the thread owns it now
  // The call returns only after fn has finished on the new thread.
  pthread_join(thread, nullptr);
  return {};
}

void end_process(int code) {
  // _exit runs no atexit handlers and flushes no stdio buffers, so both streams are flushed first.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

}  // namespace ludora::platform
