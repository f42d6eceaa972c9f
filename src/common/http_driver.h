#pragma once
// The driver of one io_context's transfers: the libcurl multi handle in the socket form, its
// sockets and timer watched by Asio, and the hand-over of heads, chunks and ends to their waiters.
// Only http_engine.cpp includes it.
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/http_engine.h"
#include "common/http_errors.h"
#include "common/http_transfer.h"

namespace ludora::http::detail {

// A socket libcurl asked to be watched.
struct Socket {
  curl_socket_t fd = CURL_SOCKET_BAD;
  std::optional<asio::posix::stream_descriptor> descriptor;  // empty once libcurl let go of it
  int wanted = 0;                                            // CURL_POLL_IN / _OUT / _INOUT
  bool reading = false;                                      // a wait for each direction is under way
  bool writing = false;
};

// One io_context's transfers. Every libcurl call happens inside a section, under the mutex, on
// whichever thread of the context is at hand; results found in a section are handed to their
// waiters once the mutex is released.
class Driver final : public std::enable_shared_from_this<Driver>, private TransferEvents {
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
  void head_arrived(Transfer& t) override {
    if (t.streaming && t.head_done) deliver(t.head_done, Result<Head>(t.head));
  }

  bool hand_over(Transfer& t, const char* data, std::size_t length) override {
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
    t->events = this;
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
    head_arrived(t);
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

}  // namespace ludora::http::detail
