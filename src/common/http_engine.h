#pragma once
// The transfers behind http::fetch and http::open. Each io_context that awaits an exchange drives
// its own libcurl multi handle in the socket form: Asio watches the sockets and keeps libcurl's
// timer, and an awaiting coroutine resumes on the thread where its answer arrived.
#include <memory>
#include <optional>
#include <string>

#include "common/http_client.h"
#include "common/result.h"
#include "common/runtime.h"

namespace ludora::http::detail {

// A coroutine that waits for one result: resumed once with it, or, when its context shuts down
// first, destroyed unresumed.
class Waiting {
 public:
  virtual ~Waiting() = default;
  // here: the caller runs on a thread of the waiter's context outside any initiation, so the
  // waiter may go on right here; otherwise it is posted.
  virtual void resume(bool here) = 0;
};

template <class T>
class Waiter : public Waiting {
 public:
  void set(T value) { value_.emplace(std::move(value)); }

 protected:
  std::optional<T> value_;
};

template <class T>
using WaiterPtr = std::unique_ptr<Waiter<T>>;

template <class T, class Handler>
class HandlerWaiter final : public Waiter<T> {
 public:
  explicit HandlerWaiter(Handler handler)
      : handler_(std::move(handler)),
        executor_(asio::prefer(asio::get_associated_executor(handler_), asio::execution::outstanding_work.tracked)) {}

  void resume(bool here) override {
    auto go_on = [handler = std::move(handler_), value = std::move(*this->value_)]() mutable {
      std::move(handler)(std::move(value));
    };
    if (here) {
      asio::dispatch(executor_, std::move(go_on));
    } else {
      asio::post(executor_, std::move(go_on));
    }
  }

 private:
  Handler handler_;
  decltype(asio::prefer(asio::get_associated_executor(std::declval<Handler&>()),
                        asio::execution::outstanding_work.tracked)) executor_;
};

class Driver;
struct Transfer;

// The driver of the context that executor belongs to, made on first use.
std::shared_ptr<Driver> driver_of(const asio::any_io_executor& executor);

// A started streaming transfer, as its Stream holds it.
class StreamHandle {
 public:
  StreamHandle(std::shared_ptr<Driver> driver, std::shared_ptr<Transfer> transfer)
      : driver_(std::move(driver)), transfer_(std::move(transfer)) {}
  StreamHandle(const StreamHandle&) = delete;
  StreamHandle& operator=(const StreamHandle&) = delete;
  // Cancels the transfer if it is still running.
  ~StreamHandle();  // NOLINT(bugprone-exception-escape): see the definition

  // Starts the exchange; head_done gets the final response's head once it has arrived (or the
  // failure before that). Called once.
  void start(WaiterPtr<Result<Head>> head_done);
  // Lets the transfer deliver its next chunk (or its end) to done.
  void next(WaiterPtr<Result<std::optional<std::string>>> done);
  // Keeps a used chunk's memory for a later chunk.
  void give_back(std::string spent);

 private:
  std::shared_ptr<Driver> driver_;
  std::shared_ptr<Transfer> transfer_;
};

void start_fetch(const std::shared_ptr<Driver>& driver, Request request, WaiterPtr<Result<Response>> done);
// A streaming exchange, not yet started: whoever will read it can hold it before any answer arrives.
std::shared_ptr<StreamHandle> prepare_stream(std::shared_ptr<Driver> driver, Request request);

}  // namespace ludora::http::detail
