#pragma once
// The network thread behind http::fetch and http::open: one libcurl multi handle, driven by
// curl_multi_poll, woken by curl_multi_wakeup when work is handed to it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/http_client.h"
#include "common/result.h"

namespace ludora::http::detail {

struct Transfer;

// Called on the network thread; the callers post to their own executors.
using FetchDone = std::function<void(Result<Response>)>;
using HeadDone = std::function<void(Result<Head>)>;
using ChunkDone = std::function<void(Result<std::optional<std::string>>)>;

// A started streaming transfer, as its Stream holds it.
class StreamHandle {
 public:
  explicit StreamHandle(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
  StreamHandle(const StreamHandle&) = delete;
  StreamHandle& operator=(const StreamHandle&) = delete;
  ~StreamHandle();  // cancels the transfer if it is still running

  // Starts the exchange; head_done fires once the final response's head has arrived (or the
  // exchange failed before that). Called once.
  void start(HeadDone head_done);
  // Lets the transfer deliver its next chunk (or its end) to done.
  void next(ChunkDone done);

 private:
  std::shared_ptr<Transfer> transfer_;
};

// Checks what can be checked before anything is sent; the error when the request cannot be built.
std::optional<Error> validate(const Request& request);

void start_fetch(Request request, FetchDone done);
// A streaming exchange, not yet started: whoever will read it can hold it before any answer arrives.
std::shared_ptr<StreamHandle> prepare_stream(Request request);

}  // namespace ludora::http::detail
