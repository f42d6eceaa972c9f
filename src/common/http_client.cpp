#include "common/http_client.h"

#include "common/http_engine.h"

namespace ludora::http {

namespace {

// Awaits a result that the network thread produces, resuming on the awaiting coroutine's executor.
template <class T, class Start>
Task<T> from_network(Start start) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(T)>(
      [start = std::move(start)](auto handler) mutable {
        start([resume = resume_on_own_executor(std::move(handler))](T value) { resume(std::move(value)); });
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
  return from_network<Result<Response>>(
      [request = std::move(request)](detail::FetchDone done) mutable { detail::start_fetch(std::move(request), std::move(done)); });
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
  if (!head) co_return Error{head.error()};
  co_return std::unique_ptr<Stream>(std::make_unique<NetworkStream>(std::move(head.value()), std::move(*slot)));
}

}  // namespace

Task<Result<std::unique_ptr<Stream>>> open(Request request) {
  auto slot = std::make_shared<std::shared_ptr<detail::StreamHandle>>();
  return finish_open(start_open(std::move(request), slot), slot);
}

}  // namespace ludora::http
