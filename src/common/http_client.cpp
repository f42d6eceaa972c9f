#include "common/http_client.h"

#include "common/http_engine.h"

#include <mutex>
#include <unordered_map>

namespace ludora::http {

namespace {

// The waits on the network thread that an io_context's coroutines hold open. When the context
// is destroyed, the open waits are dropped while it still exists: their coroutines are destroyed
// there, never resumed, and a result that arrives afterwards goes nowhere.
class OpenWaits final : public asio::execution_context::service {
 public:
  class Wait {
   public:
    virtual ~Wait() = default;
    virtual void drop() = 0;
  };

  static inline asio::execution_context::id id;

  explicit OpenWaits(asio::execution_context& context) : service(context) {}

  // False once the context is shutting down.
  bool add(std::shared_ptr<Wait> wait) {
    std::lock_guard lock(mutex_);
    if (shut_down_) return false;
    Wait* key = wait.get();
    waits_.emplace(key, std::move(wait));
    return true;
  }

  void forget(Wait* wait) {
    std::lock_guard lock(mutex_);
    waits_.erase(wait);
  }

 private:
  void shutdown() override {
    std::unordered_map<Wait*, std::shared_ptr<Wait>> open;
    {
      std::lock_guard lock(mutex_);
      shut_down_ = true;
      open.swap(waits_);
    }
    for (auto& entry : open) entry.second->drop();
  }

  std::mutex mutex_;
  bool shut_down_ = false;
  std::unordered_map<Wait*, std::shared_ptr<Wait>> waits_;
};

template <class T>
class ResultWait : public OpenWaits::Wait {
 public:
  // On the network thread: resumes the coroutine with the value on its executor, or, without
  // one, destroys the coroutine there.
  virtual void end(std::optional<T> value) = 0;
};

template <class T, class Handler, class Executor>
class HandlerWait final : public ResultWait<T>, public std::enable_shared_from_this<HandlerWait<T, Handler, Executor>> {
 public:
  HandlerWait(Handler handler, Executor executor, OpenWaits& waits)
      : handler_(std::move(handler)), executor_(std::move(executor)), waits_(waits) {}

  // Posting under the lock: the context cannot be dropping its waits meanwhile, so it exists.
  void end(std::optional<T> value) override {
    std::lock_guard lock(mutex_);
    if (!handler_) return;
    asio::post(*executor_,
               [self = this->shared_from_this(), handler = std::move(*handler_), value = std::move(value)]() mutable {
                 self->waits_.forget(self.get());
                 if (value) std::move(handler)(std::move(*value));
               });
    handler_.reset();
    executor_.reset();
  }

  void drop() override {
    std::lock_guard lock(mutex_);
    handler_.reset();
    executor_.reset();
  }

 private:
  std::mutex mutex_;
  std::optional<Handler> handler_;
  std::optional<Executor> executor_;
  OpenWaits& waits_;
};

// What the network thread holds: ends the wait once, with the value or, if it is dropped
// unused, without one.
template <class T>
class Delivery {
 public:
  explicit Delivery(std::shared_ptr<ResultWait<T>> wait) : wait_(std::move(wait)) {}
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  ~Delivery() {
    if (wait_) wait_->end(std::nullopt);
  }
  void operator()(T value) { std::exchange(wait_, nullptr)->end(std::move(value)); }

 private:
  std::shared_ptr<ResultWait<T>> wait_;
};

// Awaits a result that the network thread produces, resuming on the awaiting coroutine's executor.
template <class T, class Start>
Task<T> from_network(Start start) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(T)>(
      [start = std::move(start)](auto handler) mutable {
        auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        auto& waits = asio::use_service<OpenWaits>(asio::query(executor, asio::execution::context));
        auto wait = std::make_shared<HandlerWait<T, decltype(handler), decltype(executor)>>(std::move(handler),
                                                                                            std::move(executor), waits);
        if (!waits.add(wait)) return;
        start([delivery = std::make_shared<Delivery<T>>(std::move(wait))](T value) { (*delivery)(std::move(value)); });
      },
      asio::use_awaitable);
}

class NetworkStream final : public Stream {
 public:
  NetworkStream(Head head, std::shared_ptr<detail::StreamHandle> handle)
      : head_(std::move(head)), handle_(std::move(handle)) {}

  const Head& head() const override { return head_; }

  Task<Result<std::optional<std::string>>> next() override {
    return from_network<Result<std::optional<std::string>>>(
        [handle = handle_](detail::ChunkDone done) { handle->next(std::move(done)); });
  }

 private:
  Head head_;
  std::shared_ptr<detail::StreamHandle> handle_;
};

}  // namespace

// Plain functions, not coroutines, build the awaitables: the request then moves straight into
// the initiation instead of through a coroutine frame.
Task<Result<Response>> fetch(Request request) {
  return from_network<Result<Response>>([request = std::move(request)](detail::FetchDone done) mutable {
    detail::start_fetch(std::move(request), std::move(done));
  });
}

namespace {

using HandleSlot = std::shared_ptr<std::shared_ptr<detail::StreamHandle>>;

Task<Result<Head>> start_open(Request request, HandleSlot slot) {
  return from_network<Result<Head>>([slot, request = std::move(request)](detail::HeadDone done) mutable {
    // The head may resume the opener on another worker at once: the slot is filled before the start.
    *slot = detail::prepare_stream(std::move(request));
    (*slot)->start(std::move(done));
  });
}

Task<Result<std::unique_ptr<Stream>>> finish_open(Task<Result<Head>> head_task, HandleSlot slot) {
  auto head = co_await std::move(head_task);
  if (!head) co_return head.failure();
  co_return std::unique_ptr<Stream>(std::make_unique<NetworkStream>(std::move(head.value()), std::move(*slot)));
}

}  // namespace

Task<Result<std::unique_ptr<Stream>>> open(Request request) {
  auto slot = std::make_shared<std::shared_ptr<detail::StreamHandle>>();
  return finish_open(start_open(std::move(request), slot), slot);
}

}  // namespace ludora::http
