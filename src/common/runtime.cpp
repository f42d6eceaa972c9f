/*
 * Starts the worker threads and the blocking pool, hands out worker executors in turn, and stops
 * everything in order: every thread is joined first, and only then is each context shut down.
 */
#include "common/runtime.h"

namespace ludora {

Runtime::Runtime(unsigned workers, unsigned blocking) : pool_(blocking == 0 ? 4 : blocking) {
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    // Workers live behind unique_ptr, so the address each thread's lambda captures stays fixed.
    auto& worker = *workers_.emplace_back(std::make_unique<Worker>());
    worker.thread = std::thread([&worker] { worker.io.run(); });
  }
}

Runtime::~Runtime() {
  stop();
  // Runs after stop has joined every thread, so no context is still running while pending tasks
  // are destroyed.
  for (auto& worker : workers_) worker->io.shutdown();
}

asio::io_context::executor_type Runtime::executor() {
  return workers_[next_.fetch_add(1, std::memory_order_relaxed) % workers_.size()]->io.get_executor();
}

void Runtime::spawn(Task<void> task) { asio::co_spawn(executor(), std::move(task), asio::detached); }

Task<void> Runtime::sleep(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

void Runtime::stop() {
  for (auto& worker : workers_) {
    worker->guard.reset();
    worker->io.stop();
  }
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
  pool_.stop();
  pool_.join();
}

}  // namespace ludora
