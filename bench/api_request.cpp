// api_request against a loopback peer, beside plain libcurl with the same fresh-connection rule,
// in interleaved rounds: one request at a time beside a blocking curl_easy_perform, and 16 in
// flight beside a one-thread curl multi loop that keeps 16 handles busy. Each round gives one
// ratio per pair; the counters are their minimum, median and maximum.
// Run by hand: bench_api_request; bench/README.md.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/runtime.h"
#include "paired_rounds.h"
#include "service/api_request.h"

namespace {

using namespace ludora;
using tcp = asio::ip::tcp;
constexpr std::string_view kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 40\r\n"
    "Connection: close\r\n\r\n{\"status\":200,\"msg\":\"ok\",\"data\":[1,2,3]}";
constexpr const char* kPath = "/api/Member/Api/getUserInfo";

// Answers every request with one small JSON body and closes the connection; two threads, so
// that the peer is not what limits 16 requests in flight.
class Peer {
 public:
  Peer() {
    acceptor_.open(tcp::v4());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen(4096);
    accept();
    for (auto& thread : threads_) thread = std::thread([this] { io_.run(); });
  }
  ~Peer() {
    io_.stop();
    for (auto& thread : threads_) thread.join();
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

 private:
  struct Exchange : std::enable_shared_from_this<Exchange> {
    explicit Exchange(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::string request;
    void start() {
      asio::async_read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n",
                             [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                               if (error) return;
                               asio::async_write(self->socket, asio::buffer(kAnswer.data(), kAnswer.size()),
                                                 [self](boost::system::error_code, std::size_t) {
                                                   boost::system::error_code ignored;
                                                   self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                                                 });
                             });
    }
  };
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (!error) std::make_shared<Exchange>(std::move(socket))->start();
      accept();
    });
  }
  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  std::thread threads_[2];
};

size_t keep_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// An easy handle as a plain client would set it up for one exchange on a connection of its own.
CURL* plain_handle(const std::string& url, std::string& body) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  return easy;
}

bool blocking_requests(const std::string& url, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::string body;
    CURL* easy = plain_handle(url, body);
    const bool ok = curl_easy_perform(easy) == CURLE_OK && body.front() == '{';
    curl_easy_cleanup(easy);
    if (!ok) return false;
  }
  return true;
}

// One thread, one multi handle, lanes handles at a time: each finished one is replaced by a new
// one until count exchanges have been made.
bool multi_loop_requests(const std::string& url, std::size_t count, std::size_t lanes) {
  CURLM* multi = curl_multi_init();
  std::vector<std::string> bodies(lanes);
  std::size_t started = 0;
  std::size_t done = 0;
  bool ok = true;
  auto start = [&](std::size_t lane) {
    bodies[lane].clear();
    CURL* easy = plain_handle(url, bodies[lane]);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(lane));
    curl_multi_add_handle(multi, easy);
    ++started;
  };
  for (std::size_t lane = 0; lane < lanes && started < count; ++lane) start(lane);
  while (done < count) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* lane = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &lane);
      const auto index = reinterpret_cast<std::size_t>(lane);
      ok = ok && message->data.result == CURLE_OK && bodies[index].front() == '{';
      curl_multi_remove_handle(multi, message->easy_handle);
      curl_easy_cleanup(message->easy_handle);
      ++done;
      if (started < count) start(index);
    }
    if (done < count) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  curl_multi_cleanup(multi);
  return ok;
}

Task<std::optional<std::string>> one_request(std::string base_url) {
  // Named arguments: GCC 12 mishandles braced temporaries inside a co_await operand.
  service::HeaderMap headers{{"Authorization", "t"}};
  service::Endpoint endpoint{std::move(base_url)};
  auto request = service::api_request(std::nullopt, kPath, std::nullopt, std::move(headers), std::move(endpoint));
  co_return co_await std::move(request);
}

// count requests one after another, as one command task makes them.
Task<bool> lane_of_requests(std::string base_url, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto text = co_await one_request(base_url);
    if (!text || text->empty() || text->front() != '{') co_return false;
  }
  co_return true;
}

// lanes command tasks at once, count requests among them.
bool api_requests(Runtime& runtime, const std::string& base_url, std::size_t count, std::size_t lanes) {
  std::vector<std::future<bool>> results;
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    const std::size_t share = count / lanes + (lane < count % lanes ? 1 : 0);
    results.push_back(asio::co_spawn(runtime.executor(), lane_of_requests(base_url, share), asio::use_future));
  }
  bool ok = true;
  for (auto& result : results) ok = result.get() && ok;
  return ok;
}

using bench::median;
using bench::report_ratios;
using bench::timed;

constexpr std::size_t kRounds = 9;
constexpr std::size_t kRequestsPerRun = 2000;

// One request at a time: api_request's cost per request over the blocking request's.
// Each round runs both, in alternating order.
void BM_OneInFlight(benchmark::State& state) {
  static Peer peer;
  Runtime runtime;  // the launcher's own: one worker per core
  const std::string base = peer.base_url();
  const std::string url = base + kPath;
  std::vector<double> ours_us, plain_us, ratios;
  for (auto _ : state) {
    for (std::size_t round = 0; round < kRounds; ++round) {
      double ours = 0;
      double plain = 0;
      for (int k = 0; k < 2; ++k) {
        if ((round + k) % 2 == 0) {
          ours = timed([&] { return api_requests(runtime, base, kRequestsPerRun, 1); });
        } else {
          plain = timed([&] { return blocking_requests(url, kRequestsPerRun); });
        }
      }
      if (ours < 0 || plain < 0) {
        state.SkipWithError("a request failed");
        return;
      }
      ours_us.push_back(ours * 1e6 / kRequestsPerRun);
      plain_us.push_back(plain * 1e6 / kRequestsPerRun);
      ratios.push_back(ours / plain);
    }
  }
  state.counters["ours_us_per_request"] = median(ours_us);
  state.counters["blocking_us_per_request"] = median(plain_us);
  // Below 1.0: api_request costs less than the blocking request.
  report_ratios(state, "cost_vs_blocking", ratios);
}

// state.range(0) requests in flight: api_request's rate over a one-thread multi loop's.
void BM_ManyInFlight(benchmark::State& state) {
  static Peer peer;
  Runtime runtime;
  const auto lanes = static_cast<std::size_t>(state.range(0));
  const std::string base = peer.base_url();
  const std::string url = base + kPath;
  std::vector<double> ours_rate, plain_rate, ratios;
  for (auto _ : state) {
    for (std::size_t round = 0; round < kRounds; ++round) {
      double ours = 0;
      double plain = 0;
      for (int k = 0; k < 2; ++k) {
        if ((round + k) % 2 == 0) {
          ours = timed([&] { return api_requests(runtime, base, kRequestsPerRun, lanes); });
        } else {
          plain = timed([&] { return multi_loop_requests(url, kRequestsPerRun, lanes); });
        }
      }
      if (ours < 0 || plain < 0) {
        state.SkipWithError("a request failed");
        return;
      }
      ours_rate.push_back(kRequestsPerRun / ours);
      plain_rate.push_back(kRequestsPerRun / plain);
      ratios.push_back(plain / ours);
    }
  }
  state.counters["ours_requests_per_s"] = median(ours_rate);
  state.counters["multi_loop_requests_per_s"] = median(plain_rate);
  // Above 1.0: api_request made more requests a second than the multi loop.
  report_ratios(state, "rate_vs_multi_loop", ratios);
}

BENCHMARK(BM_OneInFlight)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ManyInFlight)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
