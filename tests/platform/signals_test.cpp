#include "platform/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

namespace ludora::platform {
namespace {

using namespace std::chrono_literals;

// Waits for a byte on fd; false after the limit.
bool byte_arrives(int fd, int limit_ms) {
  pollfd wait{fd, POLLIN, 0};
  char byte;
  return ::poll(&wait, 1, limit_ms) == 1 && ::read(fd, &byte, 1) == 1;
}

// A child that watches the requests, says it is ready, and ends with 0 after one request of each
// signal; a request that is not watched kills it by the signal instead.
TEST(TerminationRequests, SigtermSigintAndSighupReachTheProgramInsteadOfEndingIt) {
  constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};
  constexpr int expected = static_cast<int>(std::size(signals));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    static std::atomic<int> requests{0};
    if (!watch_termination_requests([] { ++requests; }).ok()) ::_exit(2);
    if (watch_termination_requests([] {}).ok()) ::_exit(3);  // once per process
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
    for (int i = 0; i < 1000 && requests < expected; ++i) std::this_thread::sleep_for(10ms);
    ::_exit(requests == expected ? 0 : 5);
  }
  ::close(ready[1]);
  ASSERT_TRUE(byte_arrives(ready[0], 10'000));
  ::close(ready[0]);
  for (int signal_number : signals) ASSERT_EQ(::kill(child, signal_number), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ludora::platform
