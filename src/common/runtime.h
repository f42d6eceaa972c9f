#pragma once
// The asynchronous runtime: worker threads that run command tasks as coroutines, and a
// separate pool for blocking work (file creation and writes) so that workers never stall.
// Each worker turns an io_context of its own: a task stays on the thread it was given, and
// what it waits for (timers, sockets, its HTTP exchanges) completes on that same thread, with
// no hand-over between threads on the way.
#include <utility>  // boost 1.74 asio/awaitable.hpp uses std::exchange without including it

#include <boost/asio.hpp>
// A false positive: an awaitable's frame comes from Asio's own operator new, which recycles
// blocks through ::operator new, and goes back through its matching operator delete. GCC sees
// only the inner ::operator new after inlining, in every coroutine that includes this.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace ludora {

namespace asio = boost::asio;

template <class T = void>
using Task = asio::awaitable<T>;

class Runtime {
 public:
  // workers == 0: one per core (at least two); blocking == 0: four threads.
  explicit Runtime(unsigned workers = 0, unsigned blocking = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The next worker's executor, in turn.
  asio::io_context::executor_type executor();

  // Starts a task and does not wait for it; an escaping exception is dropped.
  void spawn(Task<void> task);

  // Runs fn on the blocking pool and resumes the caller on its own executor with its result.
  template <class Fn>
  Task<std::invoke_result_t<Fn>> blocking(Fn fn);

  static Task<void> sleep(std::chrono::milliseconds duration);

  // Waits until every worker has stopped; tasks still pending are dropped.
  void stop();

 private:
  // One thread's context; its shutdown is reachable so that every context drops its tasks
  // while all of them still exist (a dropped task may hand something to another worker).
  class WorkerContext : public asio::io_context {
   public:
    WorkerContext() : asio::io_context(1) {}
    using asio::io_context::shutdown;
  };
  struct Worker {
    WorkerContext io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard{asio::make_work_guard(io)};
    std::thread thread;
  };

  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<std::size_t> next_{0};
  asio::thread_pool pool_;
};

// Turns the completion handler of an awaiting coroutine into a function that may be called once
// from any thread and resumes the coroutine on its own executor with the arguments given.
template <class Handler>
auto resume_on_own_executor(Handler handler) {
  auto executor = asio::get_associated_executor(handler);
  auto held = std::make_shared<Handler>(std::move(handler));
  return [held, executor](auto... args) {
    asio::post(executor, [held, ... args = std::move(args)]() mutable { std::move (*held)(std::move(args)...); });
  };
}

// Not a coroutine itself: GCC 12 mishandles temporaries inside co_await expressions of a
// coroutine frame, so the initiation is returned as a plain awaitable.
template <class Fn>
Task<std::invoke_result_t<Fn>> Runtime::blocking(Fn fn) {
  using Result = std::invoke_result_t<Fn>;
  if constexpr (std::is_void_v<Result>) {
    return asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr)>(
        [this](auto handler, Fn work) {
          asio::post(pool_, [resume = resume_on_own_executor(std::move(handler)), work = std::move(work)]() mutable {
            std::exception_ptr error;
            try {
              work();
            } catch (...) {
              error = std::current_exception();
            }
            resume(error);
          });
        },
        asio::use_awaitable, std::move(fn));
  } else {
    return asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, Result)>(
        [this](auto handler, Fn work) {
          asio::post(pool_, [resume = resume_on_own_executor(std::move(handler)), work = std::move(work)]() mutable {
            std::exception_ptr error;
            std::optional<Result> result;
            try {
              result.emplace(work());
            } catch (...) {
              error = std::current_exception();
            }
            resume(error, result ? std::move(*result) : Result{});
          });
        },
        asio::use_awaitable, std::move(fn));
  }
}

}  // namespace ludora
