#pragma once
// One libcurl exchange: its easy handle built from a Request, the state its callbacks keep, and
// the callbacks that read the head and the body into it.
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "common/http_engine.h"

namespace ludora::http::detail {

using Clock = std::chrono::steady_clock;

struct Transfer;

// What the callbacks hand to whoever runs the transfer, inside its section.
class TransferEvents {
 public:
  // The final answer's head has arrived.
  virtual void head_arrived(Transfer& t) = 0;
  // One piece of the body for a reader that waits; false when none waits.
  virtual bool hand_over(Transfer& t, const char* data, std::size_t length) = 0;

 protected:
  TransferEvents() = default;
  TransferEvents(const TransferEvents&) = default;
  TransferEvents& operator=(const TransferEvents&) = default;
  ~TransferEvents() = default;
};

struct Transfer {
  Request request;
  bool streaming = false;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};

  // The head being read; a followed redirect or an interim answer starts it again.
  long line_status = 0;
  std::string line_content_type;
  std::optional<std::uint64_t> line_content_length;
  bool line_location = false;
  bool head_complete = false;
  Head head;

  std::string body;  // fetch only
  bool over_limit = false;
  WaiterPtr<Result<Response>> fetch_done;
  WaiterPtr<Result<Head>> head_done;  // stream: ended once
  WaiterPtr<Result<std::optional<std::string>>> pending_chunk;
  std::string buffered;          // body bytes that arrived while no reader waited
  std::string spare;             // a chunk's memory the reader gave back
  bool consumer_paused = false;  // the write callback paused the transfer for want of a reader
  bool added = false;            // in the multi handle
  bool finished = false;
  std::optional<Error> final_error;
  Clock::time_point last_activity = Clock::now();
  std::optional<asio::steady_timer> stall_timer;

  TransferEvents* events = nullptr;  // set while added; the callbacks hand results to it

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();
};

// A request that cannot be sent as it stands: not http(s), or a header name or value that HTTP
// does not allow.
Result<void> validate(const Request& request);

// Gives t a fresh easy handle with the client's defaults and its callbacks; false when libcurl
// cannot make one.
bool configure(Transfer& t);

}  // namespace ludora::http::detail
