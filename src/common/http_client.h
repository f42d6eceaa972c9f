#pragma once
// HTTP exchanges on libcurl. Every exchange uses a fresh easy handle and its own connection;
// the awaiting coroutine's io_context drives the transfers, so a waiting request holds no thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "common/runtime.h"

namespace ludora::http {

struct Request {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;               // sent with a POST
  std::chrono::milliseconds connect_timeout{0};  // 0: no limit
  std::chrono::milliseconds total_timeout{0};    // the whole exchange; 0: no limit
  std::chrono::milliseconds stall_timeout{0};    // no body byte for this long; 0: no limit
  std::size_t body_limit = 0;                    // fetch: most body bytes taken; 0: no limit
};

struct Head {
  long status = 0;
  std::string content_type;                     // empty when the answer has none
  std::optional<std::uint64_t> content_length;  // as the server declared it
};

struct Response {
  Head head;
  std::string body;  // raw bytes
};

// A response whose body is read chunk by chunk, in order; the transfer pauses until the
// caller asks for the next chunk, so memory stays at about one chunk.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual const Head& head() const = 0;
  // The next chunk of the body; an empty optional once the body has ended.
  virtual Task<Result<std::optional<std::string>>> next() = 0;
  // A chunk whose bytes the caller is done with: its memory takes a later chunk, so a long body
  // reuses a few buffers instead of allocating one per chunk. Optional.
  virtual void give_back(std::string spent) = 0;
};

// A final answer of 2xx; any other is the server's refusal, whatever its body.
inline bool is_success(long status) { return status >= 200 && status <= 299; }
// The refusal of what was asked, as "WHAT: HTTP STATUS".
inline Error status_error(std::string_view what, long status) {
  return Error{std::string(what) + ": HTTP " + std::to_string(status)};
}

// Errors follow one form for every caller; callers decide by the kind, never by the text:
//   building  "builder error"                            the request cannot be built (bad header value)
//   sending   "error sending request for url (URL)"      connect or send failed
//   timeout   "error sending request for url (URL)"      a time limit ran out before the answer's head
//   redirect  "error following redirect for url (URL)"   more than ten redirects
//   body      "request or response body error: DETAIL"   the body could not be read (broken off, stalled,
//                                                        timed out), or it is larger than body_limit
Task<Result<Response>> fetch(Request request);
Task<Result<std::unique_ptr<Stream>>> open(Request request);

}  // namespace ludora::http
