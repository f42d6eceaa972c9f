#include "common/http_client.h"

#include "common/http_engine.h"

namespace ludora::http {

namespace {

// Awaits a result of the awaiting coroutine's own context's driver; the coroutine resumes where
// the result arrives.
template <class T, class Start>
Task<T> from_driver(Start start) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(T)>(
      [start = std::move(start)](auto handler) mutable {
        auto driver = detail::driver_of(asio::get_associated_executor(handler));
        start(driver, detail::WaiterPtr<T>(new detail::HandlerWaiter<T, decltype(handler)>(std::move(handler))));
      },
      asio::use_awaitable);
}

class NetworkStream final : public Stream {
 public:
  NetworkStream(Head head, std::shared_ptr<detail::StreamHandle> handle)
      : head_(std::move(head)), handle_(std::move(handle)) {}

  const Head& head() const override { return head_; }

  Task<Result<std::optional<std::string>>> next() override {
    return from_driver<Result<std::optional<std::string>>>(
        [handle = handle_](const std::shared_ptr<detail::Driver>&,
                           detail::WaiterPtr<Result<std::optional<std::string>>> done) {
          handle->next(std::move(done));
        });
  }

  void give_back(std::string spent) override { handle_->give_back(std::move(spent)); }

 private:
  Head head_;
  std::shared_ptr<detail::StreamHandle> handle_;
};

}  // namespace

// Plain functions, not coroutines, build the awaitables: the request then moves straight into
// the initiation instead of through a coroutine frame.
Task<Result<Response>> fetch(Request request) {
  return from_driver<Result<Response>>(
      [request = std::move(request)](const std::shared_ptr<detail::Driver>& driver,
                                     detail::WaiterPtr<Result<Response>> done) mutable {
        detail::start_fetch(driver, std::move(request), std::move(done));
      });
}

namespace {

using HandleSlot = std::shared_ptr<std::shared_ptr<detail::StreamHandle>>;

Task<Result<Head>> start_open(Request request, HandleSlot slot) {
  return from_driver<Result<Head>>([slot, request = std::move(request)](const std::shared_ptr<detail::Driver>& driver,
                                                                        detail::WaiterPtr<Result<Head>> done) mutable {
    // The head may resume the opener at once: the slot is filled before the start.
    *slot = detail::prepare_stream(driver, std::move(request));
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
