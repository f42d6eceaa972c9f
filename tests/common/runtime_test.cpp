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

namespace ludora {
namespace {

Task<void> join_owned_captures(Runtime& runtime, std::promise<std::string>& done) {
  std::string left(64, 'a');
  std::vector<std::string> right{std::string(64, 'b')};
  // Named first: GCC 12 destroys temporaries of a co_await expression twice.
  auto join = [left, right] { return left + right.front(); };
  auto joined = co_await runtime.blocking(std::move(join));
  auto touch = [left] { (void)left.size(); };
  co_await runtime.blocking(std::move(touch));
  done.set_value(joined);
}

// Callables that own memory must be moved through the pool exactly once (no double free).
TEST(Runtime, BlockingCallablesMayOwnTheirCaptures) {
  Runtime runtime(2, 2);
  for (int i = 0; i < 50; ++i) {
    std::promise<std::string> done;
    runtime.spawn(join_owned_captures(runtime, done));
    EXPECT_EQ(done.get_future().get(), std::string(64, 'a') + std::string(64, 'b'));
  }
}

}  // namespace
}  // namespace ludora
