#pragma once
// Work handed to the GTK main thread in the order it was posted.
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace ludora::platform::gtk {

class MainQueue {
 public:
  static MainQueue& instance();

  // Runs fn on the main thread, after everything posted before it.
  void post(std::function<void()> fn);

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // Called once by the thread that runs the event loop.
  void adopt_current_thread() { main_thread_ = std::this_thread::get_id(); }

  // Runs fn on the main thread and waits for its result (at once when already there).
  template <class Fn>
  std::invoke_result_t<Fn> call(Fn fn) {
    if (on_main_thread()) return fn();
    using R = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post([promise, fn = std::move(fn)]() mutable {
      if constexpr (std::is_void_v<R>) {
        fn();
        promise->set_value();
      } else {
        promise->set_value(fn());
      }
    });
    return future.get();
  }

 private:
  MainQueue() : main_thread_(std::this_thread::get_id()) {}
  static int drain(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool wakeup_scheduled_ = false;
  std::thread::id main_thread_;
};

}  // namespace ludora::platform::gtk
