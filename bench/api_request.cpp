// api_request against a loopback peer, beside a plain blocking libcurl exchange with the same
// fresh-connection rule. Run by hand: bench_api_request [--benchmark_min_time=2]
// "per_request_vs_blocking" is api_request's mean cost per request over the blocking one's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "common/runtime.h"
#include "service/api_request.h"

namespace {

using namespace ludora;
using tcp = asio::ip::tcp;

// The Content-Length of 40 must equal the byte count of the JSON body after the blank line;
// changing the body without it would leave clients waiting for bytes or cutting the body short.
// "Connection: close" matches the shutdown the peer does after each write.
constexpr std::string_view kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 40\r\n"
    "Connection: close\r\n\r\n{\"status\":200,\"msg\":\"ok\",\"data\":[1,2,3]}";

// Answers every request with one small JSON body and closes the connection.
class Peer {
 public:
  // Binding to port 0 lets the system pick a free port. The backlog of 4096 leaves room for the
  // bursts of 64 in-flight connects. The first accept is queued before the thread starts, so
  // io_.run() has work and does not return at once.
  Peer() {
    acceptor_.open(tcp::v4());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen(4096);
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  // stop() makes run() return so the join cannot hang; any exchanges still pending are dropped
  // with the context.
  ~Peer() {
    io_.stop();
    thread_.join();
  }
  // The port is read back from the acceptor because it was bound to port 0.
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

 private:
  // Each exchange keeps itself alive through the self pointer captured in its handlers. It reads
  // only up to the blank line that ends the headers and ignores any request body.
  struct Exchange : std::enable_shared_from_this<Exchange> {
    explicit Exchange(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::string request;
    void start() {
      asio::async_read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n",
                             [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                               // On a read error nothing is written; the socket closes when the
                               // last self reference goes.
                               if (error) return;
                               asio::async_write(self->socket, asio::buffer(kAnswer.data(), kAnswer.size()),
                                                 [self](boost::system::error_code, std::size_t) {
                                                   // Shutdown errors are ignored because the client may
                                                   // already have closed its end.
                                                   boost::system::error_code ignored;
                                                   self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                                                 });
                             });
    }
  };
  // The accept is re-armed after every completion, errors included, so one failed accept does not
  // stop the peer.
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (!error) std::make_shared<Exchange>(std::move(socket))->start();
      accept();
    });
  }
  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  std::thread thread_;
};

// A function-local static starts the peer on first use; all benchmarks then share the one port and
// network thread.
Peer& peer() {
  static Peer instance;
  return instance;
}

Runtime& runtime() {
  static Runtime instance(2, 1);
  return instance;
}

// BM_BlockingCurl writes this and BM_ApiRequest reads it. It stays 0 when the blocking run was
// filtered out, and the ratio counter is then omitted.
std::atomic<double> blocking_seconds_per_request{0};

// Returning size * count tells libcurl every byte was taken; any other value would abort the
// transfer.
size_t keep_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// FORBID_REUSE and FRESH_CONNECT make every iteration open and close its own TCP connection. The
// empty proxy keeps proxy settings from the environment off the loopback request, and NOSIGNAL
// keeps libcurl from using signals.
void BM_BlockingCurl(benchmark::State& state) {
  const std::string url = peer().base_url() + "/api/Member/Api/getUserInfo";
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // SkipWithError does not leave the loop, so the handle is still cleaned up.
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("blocking request failed");
    curl_easy_cleanup(easy);
    benchmark::DoNotOptimize(body);
  }
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
  // For example, 2 s spent over 10000 iterations gives 0.0002 s per request.
  blocking_seconds_per_request = spent.count() / static_cast<double>(state.iterations());
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

Task<std::optional<std::string>> one_request(std::string base_url) {
  // Named arguments: GCC 12 mishandles braced temporaries inside a co_await operand.
  service::HeaderMap headers{{"Authorization", "t"}};
  service::Endpoint endpoint{std::move(base_url)};
  auto request = service::api_request(std::nullopt, "/api/Member/Api/getUserInfo", std::nullopt, std::move(headers),
                                      std::move(endpoint));
  co_return co_await std::move(request);
}

void BM_ApiRequest(benchmark::State& state) {
  const std::string base = peer().base_url();
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // get() blocks this thread until the coroutine ends on the runtime's executor, so requests run
    // one at a time.
    auto text = asio::co_spawn(runtime().executor(), one_request(base), asio::use_future).get();
    if (!text || text->front() != '{') state.SkipWithError("api_request failed");
    benchmark::DoNotOptimize(text);
  }
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
  const double per_request = spent.count() / static_cast<double>(state.iterations());
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // For example, 0.0003 s per request over 0.0002 s gives 1.5.
  if (blocking_seconds_per_request > 0)
    state.counters["per_request_vs_blocking"] = per_request / blocking_seconds_per_request;
}

// state.range(0) requests in flight at once, all waiting on the one network thread.
void BM_ApiRequestInFlight(benchmark::State& state) {
  const std::string base = peer().base_url();
  const auto in_flight = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::future<std::optional<std::string>>> answers;
    answers.reserve(in_flight);
    // All requests are spawned before any is awaited, so they overlap on the runtime.
    for (std::size_t i = 0; i < in_flight; ++i)
      answers.push_back(asio::co_spawn(runtime().executor(), one_request(base), asio::use_future));
    for (auto& answer : answers) {
      // Answers are taken in spawn order, so each iteration lasts as long as its slowest request.
      if (answer.get()->front() != '{') state.SkipWithError("api_request failed");
    }
  }
  // Each request is counted: with 16 in flight and 1000 iterations, 16000 requests over the
  // elapsed time.
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * in_flight), benchmark::Counter::kIsRate);
}

// Registration order is run order: the blocking baseline first, so the ratio has its reference.
BENCHMARK(BM_BlockingCurl)->UseRealTime();
// Real time is used because this thread mostly waits on futures, and its CPU time would understate
// each request.
BENCHMARK(BM_ApiRequest)->UseRealTime();
BENCHMARK(BM_ApiRequestInFlight)->Arg(16)->Arg(64)->UseRealTime();

}  // namespace
