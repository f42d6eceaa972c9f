#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>

namespace ludora::platform {

namespace {

// The handler only writes a byte (all it may safely do); a thread of ours reads it.
std::atomic<int> request_pipe{-1};

void on_signal(int) {
  const int saved = errno;
  const int fd = request_pipe.load();
  if (fd >= 0) {
    const char byte = 1;
    (void)::write(fd, &byte, 1);
  }
  errno = saved;
}

std::string os_error(const char* what) { return std::string(what) + ": " + std::generic_category().message(errno); }

}  // namespace

Result<void> watch_termination_requests(std::function<void()> on_request) {
  if (request_pipe.load() >= 0) return Error{"termination requests are watched already"};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error{os_error("pipe2")};
  // A full pipe drops a request rather than blocking the handler; one waiting is enough.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  request_pipe.store(fds[1]);

  std::thread([read_end = fds[0], on_request = std::move(on_request)] {
    char byte;
    while (true) {
      const ssize_t n = ::read(read_end, &byte, 1);
      if (n == 1) {
        on_request();
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return;
      }
    }
  }).detach();

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // Calls under way in other threads go on rather than failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    if (::sigaction(signal_number, &action, nullptr) != 0) return Error{os_error("sigaction")};
  }
  return {};
}

}  // namespace ludora::platform
