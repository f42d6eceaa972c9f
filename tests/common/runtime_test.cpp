#include "common/runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace ludora {
namespace {

// Coroutine bodies take what they use as parameters: a lambda's captures die with the closure.
Task<void> report_threads(Runtime& runtime, std::promise<std::pair<std::thread::id, std::thread::id>>& done) {
  auto pool_thread = co_await runtime.blocking([] { return std::this_thread::get_id(); });
  done.set_value({pool_thread, std::this_thread::get_id()});
}

TEST(Runtime, BlockingWorkRunsOffTheWorkersAndResumesOnOne) {
  Runtime runtime(2, 1);
  std::promise<std::pair<std::thread::id, std::thread::id>> done;
  runtime.spawn(report_threads(runtime, done));
  auto [pool_thread, worker_thread] = done.get_future().get();
  EXPECT_NE(pool_thread, worker_thread);
}

Task<void> catch_failure(Runtime& runtime, std::promise<std::string>& done) {
  try {
    co_await runtime.blocking([]() -> int { throw std::runtime_error("disk full"); });
    done.set_value("no exception");
  } catch (const std::exception& e) {
    done.set_value(e.what());
  }
}

TEST(Runtime, BlockingPassesExceptionsBack) {
  Runtime runtime(1, 1);
  std::promise<std::string> done;
  runtime.spawn(catch_failure(runtime, done));
  EXPECT_EQ(done.get_future().get(), "disk full");
}

}  // namespace
}  // namespace ludora
