#include "common/http_engine.h"

#include "common/http_grammar.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>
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

struct Socket {
  curl_socket_t fd = CURL_SOCKET_BAD;
  std::optional<asio::posix::stream_descriptor> descriptor;  // empty once libcurl let go of it
  int wanted = 0;                                            // CURL_POLL_IN / _OUT / _INOUT
  bool reading = false;                                      // a wait for each direction is under way
  bool writing = false;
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

  Driver* driver = nullptr;  // set while added; callbacks hand results to its current section

  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (header_list != nullptr) curl_slist_free_all(header_list);
  }
};

namespace {

Error building_error() { return {"builder error", ErrorKind::building}; }
Error body_error(const std::string& detail) { return {"request or response body error: " + detail, ErrorKind::body}; }
std::string sending_text(const Transfer& t) { return "error sending request for url (" + t.request.url + ")"; }
Error not_sent(const Transfer& t) { return {sending_text(t), ErrorKind::sending}; }
// A time limit that ran out before the answer says what a failed send says.
Error timed_out(const Transfer& t) { return {sending_text(t), ErrorKind::timeout}; }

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

// What a transfer still open when its context shut down tells a reader that comes later.
Error ended_with_context(const Transfer& t) {
  return t.head_complete ? body_error(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK)) : not_sent(t);
}

// libcurl's own receive buffer for streamed bodies: large reads, few wake-ups.
constexpr long stream_receive_buffer = 512L * 1024;
// What is gathered while the reader is busy, before the transfer is held back.
constexpr std::size_t stream_buffer_limit = 1 << 20;

}  // namespace

// One io_context's transfers. Every libcurl call happens inside a section, under the mutex, on
// whichever thread of the context is at hand; results found in a section are handed to their
// waiters once the mutex is released.
class Driver : public std::enable_shared_from_this<Driver> {
 public:
  explicit Driver(asio::any_io_executor executor) : executor_(std::move(executor)), timer_(std::in_place, executor_) {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void start(const std::shared_ptr<Transfer>& t) {
    section(false, [&] {
      if (closed_) {
        t->finished = true;
        t->final_error = not_sent(*t);
        end(*t);
        return;
      }
      add(t);
    });
  }

  void next(const std::shared_ptr<Transfer>& t, WaiterPtr<Result<std::optional<std::string>>> done) {
    section(false, [&] {
      if (!t->buffered.empty()) {
        // The gathered bytes go as they are; gathering goes on in the memory given back last.
        auto chunk = std::exchange(t->buffered, take_spare(*t));
        deliver(done, Result<std::optional<std::string>>(std::optional<std::string>(std::move(chunk))));
        if (!t->finished) resume(*t);
        return;
      }
      if (closed_ && !t->finished) {
        t->finished = true;
        t->final_error = ended_with_context(*t);
      }
      if (t->finished) {
        if (t->final_error) {
          deliver(done, Result<std::optional<std::string>>(*t->final_error));
        } else {
          deliver(done, Result<std::optional<std::string>>(std::optional<std::string>()));
        }
        return;
      }
      if (t->pending_chunk) {
        deliver(done, Result<std::optional<std::string>>(body_error("a chunk is already awaited")));
        return;
      }
      t->pending_chunk = std::move(done);
      resume(*t);
    });
  }

  void give_back(const std::shared_ptr<Transfer>& t, std::string spent) {
    std::lock_guard lock(mutex_);
    if (spent.capacity() > t->spare.capacity()) t->spare = std::move(spent);
  }

  // The reader is gone: the transfer ends without telling anyone.
  void cancel(const std::shared_ptr<Transfer>& t) {
    section(false, [&] {
      remove(*t);
      t->finished = true;
      t->head_done.reset();
      t->pending_chunk.reset();
    });
  }

  // The context shuts down: every transfer ends, and every waiter is destroyed unresumed.
  void shut_down() {
    std::vector<std::unique_ptr<Waiting>> dropped;
    std::vector<std::shared_ptr<Transfer>> ended;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      closed_ = true;
      for (auto& [easy, t] : active_) ended.push_back(t);
      for (auto& t : ended) {
        remove(*t);
        t->finished = true;
        t->final_error = ended_with_context(*t);
        if (t->fetch_done) dropped.push_back(std::move(t->fetch_done));
        if (t->head_done) dropped.push_back(std::move(t->head_done));
        if (t->pending_chunk) dropped.push_back(std::move(t->pending_chunk));
      }
      for (auto& [key, socket] : sockets_) release(*socket);
      sockets_.clear();
      timer_.reset();
      curl_multi_cleanup(multi_);
      multi_ = nullptr;
    }
    // Outside the lock: a dropped coroutine may hold a stream, whose destruction comes back here.
    dropped.clear();
  }

 private:
  template <class Fn>
  void section(bool here, Fn fn) {
    std::vector<std::unique_ptr<Waiting>> ready;
    {
      std::lock_guard lock(mutex_);
      ready_ = &ready;
      fn();
      if (!closed_) settle();
      ready_ = nullptr;
    }
    for (auto& waiter : ready) waiter->resume(here);
  }

  template <class T>
  void deliver(WaiterPtr<T>& slot, T value) {
    auto waiter = std::move(slot);
    if (!waiter) return;
    waiter->set(std::move(value));
    ready_->push_back(std::move(waiter));
  }

  void add(const std::shared_ptr<Transfer>& t) {
    t->last_activity = Clock::now();
    t->driver = this;
    if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
      finish(*t, not_sent(*t));
      return;
    }
    t->added = true;
    active_.emplace(t->easy, t);
    if (t->request.stall_timeout.count() > 0) {
      t->stall_timer.emplace(executor_);
      watch_stall(t, t->request.stall_timeout);
    }
  }

  void remove(Transfer& t) {
    if (!t.added) return;
    t.added = false;
    auto keep = active_.at(t.easy);
    active_.erase(t.easy);
    curl_multi_remove_handle(multi_, t.easy);
    t.stall_timer.reset();
  }

  void resume(Transfer& t) {
    if (!t.consumer_paused || !t.added) return;
    t.consumer_paused = false;
    t.last_activity = Clock::now();
    curl_easy_pause(t.easy, CURLPAUSE_CONT);  // may hand over the held data at once
  }

  // Ends a transfer with its outcome and hands that outcome to whoever waits for it.
  void finish(Transfer& t, std::optional<Error> error) {
    remove(t);
    if (t.finished) return;
    t.finished = true;
    if (!t.streaming) {
      if (error) {
        deliver(t.fetch_done, Result<Response>(std::move(*error)));
      } else {
        deliver(t.fetch_done, Result<Response>(Response{t.head, std::move(t.body)}));
      }
      return;
    }
    if (t.head_done && error) {
      deliver(t.head_done, Result<Head>(std::move(*error)));
      return;
    }
    if (!t.head_complete) {
      t.head_complete = true;
      t.head = Head{t.line_status, t.line_content_type, t.line_content_length};
    }
    deliver_head(t);
    t.final_error = std::move(error);
    end(t);
  }

  // A reader that waits for a chunk of a finished stream gets its end.
  void end(Transfer& t) {
    if (t.head_done && t.final_error) deliver(t.head_done, Result<Head>(*t.final_error));
    if (!t.pending_chunk || !t.buffered.empty()) return;
    if (t.final_error) {
      deliver(t.pending_chunk, Result<std::optional<std::string>>(*t.final_error));
    } else {
      deliver(t.pending_chunk, Result<std::optional<std::string>>(std::optional<std::string>()));
    }
  }

 public:
  void deliver_head(Transfer& t) {
    if (t.streaming && t.head_done) deliver(t.head_done, Result<Head>(t.head));
  }

  // The body callback's hand-over of one piece to a reader that waits; false when none waits.
  bool hand_over(Transfer& t, const char* data, std::size_t length) {
    if (!t.pending_chunk) return false;
    std::string chunk = take_spare(t);
    chunk.assign(data, length);
    deliver(t.pending_chunk, Result<std::optional<std::string>>(std::optional<std::string>(std::move(chunk))));
    return true;
  }

  static std::string take_spare(Transfer& t) {
    std::string memory = std::move(t.spare);
    t.spare = std::string();
    memory.clear();
    return memory;
  }

 private:
  // libcurl said what it waits for on a socket.
  static int on_socket(CURL*, curl_socket_t fd, int what, void* user, void* socket_data) {
    auto& self = *static_cast<Driver*>(user);
    auto* known = static_cast<Socket*>(socket_data);
    if (what == CURL_POLL_REMOVE) {
      if (known != nullptr) {
        self.release(*known);
        self.sockets_.erase(known);
      }
      return 0;
    }
    if (self.closed_) return 0;
    std::shared_ptr<Socket> socket;
    if (known == nullptr) {
      socket = std::make_shared<Socket>();
      socket->fd = fd;
      boost::system::error_code error;
      socket->descriptor.emplace(self.executor_);
      socket->descriptor->assign(fd, error);
      if (error) return -1;
      curl_multi_assign(self.multi_, fd, socket.get());
      self.sockets_.emplace(socket.get(), socket);
    } else {
      socket = self.sockets_.at(known);
    }
    socket->wanted = what;
    self.watch(socket);
    return 0;
  }

  // libcurl asks to be called back after ms (0: at once, -1: never).
  static int on_timer(CURLM*, long ms, void* user) {
    auto& self = *static_cast<Driver*>(user);
    self.timer_ms_ = ms;
    self.timer_changed_ = true;
    return 0;
  }

  void release(Socket& socket) {
    socket.wanted = 0;
    if (!socket.descriptor) return;
    socket.descriptor->release();  // libcurl closes the socket itself
    socket.descriptor.reset();
  }

  // Keeps one wait under way for each direction libcurl wants, and none it no longer wants (a
  // wait cut short by the socket's end would wake a thread for nothing). A wait looks at the
  // socket's state as it begins, so what became ready before it is not missed.
  void watch(const std::shared_ptr<Socket>& socket) {
    if (!socket->descriptor) return;
    auto wait = [&](bool& under_way, asio::posix::descriptor_base::wait_type type, int event) {
      if (under_way) return;
      under_way = true;
      socket->descriptor->async_wait(type, [self = shared_from_this(), socket, event](boost::system::error_code e) {
        self->on_ready(socket, event, e);
      });
    };
    if ((socket->wanted & CURL_POLL_IN) != 0)
      wait(socket->reading, asio::posix::descriptor_base::wait_read, CURL_CSELECT_IN);
    if ((socket->wanted & CURL_POLL_OUT) != 0)
      wait(socket->writing, asio::posix::descriptor_base::wait_write, CURL_CSELECT_OUT);
  }

  void on_ready(const std::shared_ptr<Socket>& socket, int event, boost::system::error_code error) {
    section(true, [&] {
      (event == CURL_CSELECT_IN ? socket->reading : socket->writing) = false;
      if (closed_ || !socket->descriptor || error == asio::error::operation_aborted) return;
      act(socket->fd, error ? CURL_CSELECT_ERR : event);
      watch(socket);
    });
  }

  void act(curl_socket_t fd, int events) {
    int running = 0;
    curl_multi_socket_action(multi_, fd, events, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = active_.find(message->easy_handle);
      if (found == active_.end()) continue;
      auto t = found->second;
      CURLcode code = message->data.result;
      finish(*t, code == CURLE_OK ? std::nullopt : std::optional<Error>(describe(*t, code)));
    }
  }

  // Runs what libcurl asked for at once, and sets the timer for what it asked for later.
  void settle() {
    for (int round = 0; round < 64 && timer_changed_ && timer_ms_ == 0; ++round) {
      timer_changed_ = false;
      act(CURL_SOCKET_TIMEOUT, 0);
    }
    if (!timer_changed_) return;
    timer_changed_ = false;
    timer_due_ = timer_ms_ < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timer_ms_);
    // A wait already under way for an earlier moment stays: when it ends it waits on for what is
    // due then. Moving it would end the old wait early and wake a thread for nothing.
    if (timer_due_ < timer_armed_) arm_timer();
  }

  void arm_timer() {
    timer_armed_ = timer_due_;
    timer_->expires_at(timer_due_);
    timer_->async_wait([self = shared_from_this()](boost::system::error_code error) {
      if (error) return;
      self->section(true, [&] {
        self->timer_armed_ = Clock::time_point::max();
        if (self->closed_ || self->timer_due_ == Clock::time_point::max()) return;
        if (self->timer_due_ > Clock::now()) {
          self->arm_timer();
          return;
        }
        self->timer_due_ = Clock::time_point::max();
        self->act(CURL_SOCKET_TIMEOUT, 0);
      });
    });
  }

  // Fails a transfer that received nothing for its stall limit; a paused one is not stalled.
  void watch_stall(const std::shared_ptr<Transfer>& t, Clock::duration after) {
    t->stall_timer->expires_after(after);
    t->stall_timer->async_wait(
        [self = shared_from_this(), weak = std::weak_ptr<Transfer>(t)](boost::system::error_code error) {
          auto t = weak.lock();
          if (error || !t) return;
          self->section(true, [&] {
            if (self->closed_ || !t->added) return;
            const auto limit = t->request.stall_timeout;
            const auto now = Clock::now();
            if (t->consumer_paused) {
              self->watch_stall(t, limit);
            } else if (t->last_activity + limit <= now) {
              self->finish(*t, stalled(*t));
            } else {
              self->watch_stall(t, t->last_activity + limit - now);
            }
          });
        });
  }

  asio::any_io_executor executor_;
  std::mutex mutex_;
  bool closed_ = false;
  CURLM* multi_ = nullptr;
  std::optional<asio::steady_timer> timer_;
  long timer_ms_ = -1;
  bool timer_changed_ = false;
  Clock::time_point timer_due_ = Clock::time_point::max();    // what libcurl asked for
  Clock::time_point timer_armed_ = Clock::time_point::max();  // what the timer waits for
  std::vector<std::unique_ptr<Waiting>>* ready_ = nullptr;
  std::unordered_map<Socket*, std::shared_ptr<Socket>> sockets_;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
};

namespace {

// The driver of one execution context, shut down with it.
class DriverService final : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;

  explicit DriverService(asio::execution_context& context) : service(context) {}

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
    if (driver) driver->shut_down();
  }

  std::mutex mutex_;
  std::shared_ptr<Driver> driver_;
};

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
    t.driver->deliver_head(t);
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
  t.driver->deliver_head(t);
  if (t.driver->hand_over(t, data, length)) return length;
  // What arrives while the reader is busy is gathered into one chunk, up to a bound, and only
  // then is the transfer held back.
  if (!t.buffered.empty() && t.buffered.size() + length > stream_buffer_limit) {
    t.consumer_paused = true;
    return CURL_WRITEFUNC_PAUSE;  // libcurl keeps this data and offers it again on resume
  }
  // Reserved at its first use; the memory then circulates between reader and transfer.
  if (t.buffered.capacity() < stream_buffer_limit) t.buffered.reserve(stream_buffer_limit);
  t.buffered.append(data, length);
  return length;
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
  if (t.streaming) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, stream_receive_buffer);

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

void start_fetch(const std::shared_ptr<Driver>& driver, Request request, WaiterPtr<Result<Response>> done) {
  if (auto error = validate(request)) {
    done->set(std::move(*error));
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
  auto error = validate(transfer_->request);
  if (!error && !configure(*transfer_)) error = not_sent(*transfer_);
  if (error) {
    transfer_->finished = true;
    transfer_->final_error = error;
    head_done->set(std::move(*error));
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
  return asio::use_service<DriverService>(asio::query(executor, asio::execution::context)).driver(executor);
}

}  // namespace ludora::http::detail
