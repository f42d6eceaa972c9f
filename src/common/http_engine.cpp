#include "common/http_engine.h"

#include "common/http_grammar.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ludora::http::detail {

namespace {

using Clock = std::chrono::steady_clock;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Visible bytes, blanks and tabs, and bytes above 0x7f; no other control character.
bool is_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7f);
  });
}

std::string env(const char* lower, const char* upper) {
  if (const char* v = std::getenv(lower); v != nullptr && *v != '\0') return v;
  if (const char* v = std::getenv(upper); v != nullptr && *v != '\0') return v;
  return {};
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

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
  FetchDone fetch_done;
  HeadDone head_done;  // stream: fired once
  ChunkDone pending_chunk;
  std::string buffered;          // body bytes that arrived while no reader waited
  bool consumer_paused = false;  // the write callback paused the transfer for want of a reader
  bool finished = false;
  std::optional<Error> final_error;
  Clock::time_point last_activity = Clock::now();

  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (header_list != nullptr) curl_slist_free_all(header_list);
  }

  void deliver_head() {
    if (!streaming || !head_done) return;
    auto done = std::move(head_done);
    head_done = nullptr;
    done(head);
  }
};

namespace {

Error building_error() { return {"builder error", ErrorKind::building}; }
Error body_error(const std::string& detail) { return {"request or response body error: " + detail, ErrorKind::body}; }
std::string sending_text(const Transfer& t) { return "error sending request for url (" + t.request.url + ")"; }
Error not_sent(const Transfer& t) { return {sending_text(t), ErrorKind::sending}; }
// A time limit that ran out before the answer says what a failed send says.
Error timed_out(const Transfer& t) { return {sending_text(t), ErrorKind::timeout}; }

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  t.last_activity = Clock::now();
  if (t.head_complete) return length;  // trailers
  std::string_view line(data, length);
  if (starts_with_nocase(line, "HTTP/")) {
    t.line_status = 0;
    t.line_content_type.clear();
    t.line_content_length.reset();
    t.line_location = false;
    auto space = line.find(' ');
    if (space != std::string_view::npos)
      t.line_status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    return length;
  }
  if (trim(line).empty()) {
    if (t.line_status >= 100 && t.line_status < 200) return length;                     // interim answer
    if (t.line_status >= 300 && t.line_status < 400 && t.line_location) return length;  // followed
    t.head_complete = true;
    t.head = Head{t.line_status, t.line_content_type, t.line_content_length};
    t.deliver_head();
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  auto name = trim(line.substr(0, colon));
  auto value = trim(line.substr(colon + 1));
  if (iequals(name, "content-type")) {
    t.line_content_type = std::string(value);
  } else if (iequals(name, "content-length")) {
    std::uint64_t n = 0;
    bool digits = !value.empty();
    for (char c : value) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digits) t.line_content_length = n;
  } else if (iequals(name, "location")) {
    t.line_location = true;
  }
  return length;
}

constexpr std::size_t stream_buffer_limit = 1 << 20;

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  t.last_activity = Clock::now();
  if (!t.streaming) {
    if (t.request.body_limit > 0 && t.body.size() + length > t.request.body_limit) {
      t.over_limit = true;
      return 0;  // libcurl ends the transfer with a write error
    }
    t.body.append(data, length);
    return length;
  }
  if (!t.head_complete) {
    // No head was recognised (an unusual answer): what arrived is the head.
    t.head_complete = true;
    t.head = Head{t.line_status, t.line_content_type, t.line_content_length};
  }
  t.deliver_head();
  if (!t.pending_chunk) {
    // libcurl hands over at most 16 KiB a call; gathering what arrives while the reader is busy
    // makes one chunk of it, up to a bound, and only then holds the transfer back.
    if (t.buffered.size() >= stream_buffer_limit) {
      t.consumer_paused = true;
      return CURL_WRITEFUNC_PAUSE;  // libcurl keeps this data and offers it again on resume
    }
    t.buffered.append(data, length);
    return length;
  }
  auto done = std::move(t.pending_chunk);
  t.pending_chunk = nullptr;
  done(std::optional<std::string>(std::string(data, length)));
  return length;
}

class Engine {
 public:
  Engine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
  }

  // Runs fn on the network thread.
  void post(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    curl_multi_wakeup(multi_);
  }

  void add(std::shared_ptr<Transfer> transfer) {
    transfer->last_activity = Clock::now();
    if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
      finish(*transfer, not_sent(*transfer));
      return;
    }
    active_.emplace(transfer->easy, std::move(transfer));
  }

  void remove(Transfer& transfer) {
    auto it = active_.find(transfer.easy);
    if (it == active_.end()) return;
    auto keep = it->second;
    active_.erase(it);
    curl_multi_remove_handle(multi_, transfer.easy);
  }

  void resume(Transfer& transfer) {
    if (!transfer.consumer_paused) return;
    transfer.consumer_paused = false;
    transfer.last_activity = Clock::now();
    curl_easy_pause(transfer.easy, CURLPAUSE_CONT);
  }

  // Ends a transfer with its outcome and hands that outcome to whoever waits for it.
  void finish(Transfer& t, std::optional<Error> error) {
    remove(t);
    if (t.finished) return;
    t.finished = true;
    if (!t.streaming) {
      auto done = std::move(t.fetch_done);
      t.fetch_done = nullptr;
      if (!done) return;
      if (error) {
        done(std::move(*error));
      } else {
        done(Response{t.head, std::move(t.body)});
      }
      return;
    }
    if (t.head_done) {
      if (error) {
        auto done = std::move(t.head_done);
        t.head_done = nullptr;
        done(std::move(*error));
        return;
      }
      if (!t.head_complete) {
        t.head_complete = true;
        t.head = Head{t.line_status, t.line_content_type, t.line_content_length};
      }
      t.deliver_head();
    }
    t.final_error = std::move(error);
    if (t.pending_chunk) {
      auto done = std::move(t.pending_chunk);
      t.pending_chunk = nullptr;
      if (t.final_error) {
        done(*t.final_error);
      } else {
        done(std::optional<std::string>());
      }
    }
  }

  void fail(Transfer& t, CURLcode code) { finish(t, describe(t, code)); }

 private:
  // Once the head has arrived, every failure is the body's, its time limits included.
  Error describe(const Transfer& t, CURLcode code) {
    if (code == CURLE_TOO_MANY_REDIRECTS) {
      return {"error following redirect for url (" + t.request.url + ")", ErrorKind::redirect};
    }
    if (code == CURLE_URL_MALFORMAT && t.line_status == 0) return building_error();
    if (t.over_limit) {
      return body_error("body larger than " + std::to_string(t.request.body_limit) + " bytes");
    }
    if (t.head_complete) return body_error(t.error_buffer[0] != '\0' ? t.error_buffer : curl_easy_strerror(code));
    return code == CURLE_OPERATION_TIMEDOUT ? timed_out(t) : not_sent(t);
  }

  Error stalled(const Transfer& t) { return t.head_complete ? body_error("operation timed out") : timed_out(t); }

  void run() {
    for (;;) {
      std::vector<std::function<void()>> work;
      {
        std::lock_guard lock(mutex_);
        work.swap(queue_);
      }
      for (auto& fn : work) fn();

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto it = active_.find(message->easy_handle);
        if (it == active_.end()) continue;
        auto transfer = it->second;
        CURLcode code = message->data.result;
        if (code == CURLE_OK) {
          finish(*transfer, std::nullopt);
        } else {
          fail(*transfer, code);
        }
      }

      auto wait = check_stalls();
      curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
    }
  }

  // Fails transfers that received nothing for their stall limit; gives the poll's wait in ms.
  int check_stalls() {
    auto now = Clock::now();
    auto wait = std::chrono::milliseconds(1000);
    std::vector<std::shared_ptr<Transfer>> expired;
    for (auto& [easy, t] : active_) {
      if (t->request.stall_timeout.count() <= 0 || t->consumer_paused) continue;
      auto deadline = t->last_activity + t->request.stall_timeout;
      if (deadline <= now) {
        expired.push_back(t);
      } else {
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
      }
    }
    for (auto& t : expired) finish(*t, stalled(*t));
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 1));
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;  // network thread only
};

// Deliberately never destroyed: transfers may still be under way while the process ends.
Engine& engine() {
  static Engine* instance = new Engine;
  return *instance;
}

// A fresh easy handle with the client's defaults; null when libcurl cannot make one.
bool configure(Transfer& t) {
  const Request& r = t.request;
  t.easy = curl_easy_init();
  if (t.easy == nullptr) return false;
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
  // Every exchange has a connection of its own.
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  // libcurl reads only the lower-case http_proxy (upper case is a CGI hazard for it); both letter
  // cases count here, so the proxy is chosen from the environment explicitly.
  const bool secure = starts_with_nocase(r.url, "https:");
  std::string proxy = secure ? env("https_proxy", "HTTPS_PROXY") : env("http_proxy", "HTTP_PROXY");
  if (proxy.empty()) proxy = env("all_proxy", "ALL_PROXY");
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());  // empty: no proxy
  if (std::string no_proxy = env("no_proxy", "NO_PROXY"); !no_proxy.empty()) {
    curl_easy_setopt(e, CURLOPT_NOPROXY, no_proxy.c_str());
  }

  if (r.connect_timeout.count() > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout.count()));
  if (r.total_timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.total_timeout.count()));

  bool has_accept = false;
  bool has_content_type = false;
  for (const auto& [name, value] : r.headers) {
    has_accept = has_accept || iequals(name, "accept");
    has_content_type = has_content_type || iequals(name, "content-type");
    // "Name;" is libcurl's way to send a header with an empty value ("Name:" would remove it).
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.header_list = curl_slist_append(t.header_list, line.c_str());
  }
  if (!has_accept) t.header_list = curl_slist_append(t.header_list, "Accept: */*");
  t.header_list = curl_slist_append(t.header_list, "Expect:");

  if (r.method == "POST") {
    if (!has_content_type) t.header_list = curl_slist_append(t.header_list, "Content-Type:");  // no form default
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    static const std::string empty;
    const std::string& body = r.body ? *r.body : empty;
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);

  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  return true;
}

std::shared_ptr<Transfer> make_transfer(Request request, bool streaming) {
  auto t = std::make_shared<Transfer>();
  t->request = std::move(request);
  t->streaming = streaming;
  return t;
}

}  // namespace

std::optional<Error> validate(const Request& request) {
  if (!starts_with_nocase(request.url, "http://") && !starts_with_nocase(request.url, "https://")) {
    return building_error();
  }
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name) || !is_header_value(value)) return building_error();
  }
  return std::nullopt;
}

void start_fetch(Request request, FetchDone done) {
  if (auto error = validate(request)) {
    done(std::move(*error));
    return;
  }
  auto t = make_transfer(std::move(request), false);
  t->fetch_done = std::move(done);
  engine().post([t] {
    if (!configure(*t)) {
      engine().finish(*t, not_sent(*t));
      return;
    }
    engine().add(t);
  });
}

std::shared_ptr<StreamHandle> prepare_stream(Request request) {
  return std::make_shared<StreamHandle>(make_transfer(std::move(request), true));
}

void StreamHandle::start(HeadDone head_done) {
  if (auto error = validate(transfer_->request)) {
    transfer_->finished = true;
    transfer_->final_error = error;
    head_done(std::move(*error));
    return;
  }
  auto t = transfer_;
  engine().post([t, head_done = std::move(head_done)]() mutable {
    t->head_done = std::move(head_done);
    if (!configure(*t)) {
      engine().finish(*t, not_sent(*t));
      return;
    }
    engine().add(t);
  });
}

StreamHandle::~StreamHandle() {
  auto t = std::move(transfer_);
  engine().post([t] {
    engine().remove(*t);
    t->finished = true;
    t->head_done = nullptr;
    t->pending_chunk = nullptr;
  });
}

void StreamHandle::next(ChunkDone done) {
  auto t = transfer_;
  engine().post([t, done = std::move(done)]() mutable {
    if (!t->buffered.empty()) {
      std::string chunk = std::move(t->buffered);
      t->buffered.clear();
      done(std::optional<std::string>(std::move(chunk)));
      if (!t->finished) engine().resume(*t);
      return;
    }
    if (t->finished) {
      if (t->final_error) {
        done(*t->final_error);
      } else {
        done(std::optional<std::string>());
      }
      return;
    }
    if (t->pending_chunk) {
      done(body_error("a chunk is already awaited"));
      return;
    }
    t->pending_chunk = std::move(done);
    engine().resume(*t);
  });
}

}  // namespace ludora::http::detail
