/*
 * Gives each execution context one Driver, kept in an Asio service so that the context's shutdown
 * also shuts the driver down, and turns requests into Transfers started on it. A fetch is checked
 * and configured first, and a failure goes straight to its waiter without reaching the driver. A
 * stream is made unstarted; StreamHandle's start runs the same checks before handing the transfer
 * and its head waiter to the driver. Reading chunks, giving memory back and cancelling on
 * destruction all go through the driver.
 */
#include "common/http_engine.h"

#include <mutex>
#include <utility>

#include "common/http_driver.h"
#include "common/http_errors.h"
#include "common/http_transfer.h"

namespace ludora::http::detail {

namespace {

// The driver of one execution context, shut down with it.
class DriverService final : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;

  explicit DriverService(asio::execution_context& context) : service(context) {}

  // The first caller's executor decides where the driver's handlers run; later callers get the
  // same driver whatever their executor.
  std::shared_ptr<Driver> driver(const asio::any_io_executor& executor) {
    std::lock_guard lock(mutex_);
    // Its own handlers run on the first caller's executor, which must not keep the context alive.
    if (!driver_)
      driver_ = std::make_shared<Driver>(asio::prefer(executor, asio::execution::outstanding_work.untracked));
    return driver_;
  }

 private:
  void shutdown() override {
    std::shared_ptr<Driver> driver;
    {
      std::lock_guard lock(mutex_);
      driver = driver_;
    }
    // The pointer is copied under the lock and the driver shut down outside it.
    if (driver) driver->shut_down();
  }

  std::mutex mutex_;
  std::shared_ptr<Driver> driver_;
};

std::shared_ptr<Transfer> make_transfer(Request request, bool streaming) {
  auto t = std::make_shared<Transfer>();
  t->request = std::move(request);
  t->streaming = streaming;
  return t;
}

}  // namespace

void start_fetch(const std::shared_ptr<Driver>& driver, Request request, WaiterPtr<Result<Response>> done) {
  if (auto valid = validate(request); !valid) {
    done->set(valid.failure());
    // resume(false) posts the continuation rather than running it inside this call.
    done->resume(false);
    return;
  }
  auto t = make_transfer(std::move(request), false);
  if (!configure(*t)) {
    done->set(not_sent(*t));
    done->resume(false);
    return;
  }
  t->fetch_done = std::move(done);
  driver->start(t);
}

std::shared_ptr<StreamHandle> prepare_stream(std::shared_ptr<Driver> driver, Request request) {
  return std::make_shared<StreamHandle>(std::move(driver), make_transfer(std::move(request), true));
}

void StreamHandle::start(WaiterPtr<Result<Head>> head_done) {
  auto ready = validate(transfer_->request);
  if (ready && !configure(*transfer_)) ready = not_sent(*transfer_);
  if (!ready) {
    // A finished transfer carrying the error lets a later next() deliver that same error at once.
    transfer_->finished = true;
    transfer_->final_error = ready.failure();
    head_done->set(ready.failure());
    head_done->resume(false);
    return;
  }
  transfer_->head_done = std::move(head_done);
  driver_->start(transfer_);
}

// Only a lock that cannot be taken throws here, and that ends the program either way.
StreamHandle::~StreamHandle() { driver_->cancel(transfer_); }  // NOLINT(bugprone-exception-escape)

void StreamHandle::next(WaiterPtr<Result<std::optional<std::string>>> done) {
  driver_->next(transfer_, std::move(done));
}

void StreamHandle::give_back(std::string spent) { driver_->give_back(transfer_, std::move(spent)); }

std::shared_ptr<Driver> driver_of(const asio::any_io_executor& executor) {
  // Every executor of one context finds the same service, and so the same driver.
  return asio::use_service<DriverService>(asio::query(executor, asio::execution::context)).driver(executor);
}

}  // namespace ludora::http::detail
