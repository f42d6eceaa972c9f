/*
 * Runs the HTTP client's fetch (the whole answer) and open (a streamed body) against a loopback
 * server from the test support. That server records each request and lets a handler send a reply,
 * write raw bytes or hold the connection. Each test drives its coroutine to the end with run and
 * compares exact error texts and kinds, so these strings pin the client's messages. Later groups
 * check that a stream pauses for an idle reader, that a transfer ending after its runtime is gone
 * resumes nothing, and that proxy settings are read from the environment through a spawned
 * tinyproxy.
 */
#include "common/http_client.h"

#include "support/eventually.h"
#include "support/free_port.h"
#include "support/loopback_http.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>

// environ is passed to posix_spawnp, so tinyproxy inherits the test's environment.
extern char** environ;

namespace ludora::http {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;
using testing::eventually;
using testing::free_loopback_port;
using testing::LoopbackHttp;
using testing::Received;
using testing::Reply;
using testing::run;

// The GET checks the default Accept header and that Accept-Encoding and Content-Length are absent.
// It also checks that caller headers are passed as given. The POST checks that its body adds
// neither a Content-Type nor an Expect header. Different client ports and a count of two
// connections show that the second request opened its own connection.
TEST(HttpFetch, SendsDefaultsAndCallerHeadersOnAFreshConnection) {
  LoopbackHttp peer([](const Received&, Reply& reply) { reply.send(200, "text/plain", "ok"); });

  auto get = run(fetch({.url = peer.url("/g?x=1"), .headers = {{"Authorization", ""}, {"X-Token", "t 1"}}}));
  ASSERT_TRUE(get.ok()) << get.error();
  auto post = run(fetch({.method = "POST", .url = peer.url("/p"), .body = R"({"a":"b"})"}));
  ASSERT_TRUE(post.ok()) << post.error();

  auto seen = peer.received();
  ASSERT_EQ(seen.size(), 2u);
  const auto& g = seen[0];
  EXPECT_EQ(g.method, "GET");
  EXPECT_EQ(g.target, "/g?x=1");
  EXPECT_EQ(g.header("Accept"), "*/*");
  EXPECT_EQ(g.header("Accept-Encoding"), std::nullopt);
  EXPECT_EQ(g.header("Authorization"), "");  // an empty value is still sent
  EXPECT_EQ(g.header("X-Token"), "t 1");
  EXPECT_EQ(g.header("Content-Length"), std::nullopt);
  EXPECT_TRUE(g.body.empty());

  const auto& p = seen[1];
  EXPECT_EQ(p.method, "POST");
  EXPECT_EQ(p.body, R"({"a":"b"})");
  EXPECT_EQ(p.header("Content-Type"), std::nullopt);  // no form type slipped in
  EXPECT_EQ(p.header("Expect"), std::nullopt);
  EXPECT_NE(g.remote_port, p.remote_port);
  EXPECT_EQ(peer.connections(), 2);
}

// A 500 is not a failure: fetch succeeds with the status, the Content-Type exactly as sent, and a
// length of 4 for "oops".
TEST(HttpFetch, GivesStatusHeadAndBodyWhateverTheStatus) {
  LoopbackHttp peer([](const Received&, Reply& reply) { reply.send(500, "text/html; charset=GBK", "oops"); });
  auto answer = run(fetch({.url = peer.url("/fail")}));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value().head.status, 500);
  EXPECT_EQ(answer.value().head.content_type, "text/html; charset=GBK");
  EXPECT_EQ(answer.value().head.content_length, 4u);
  EXPECT_EQ(answer.value().body, "oops");
}

// The handler reads the count after "/r/" and redirects to one less. So /r/10 takes ten redirects
// to reach /r/0, while /r/11 would need an eleventh and fails. The redirect error names the
// starting URL, not the last hop.
TEST(HttpFetch, FollowsTenRedirectsButNotEleven) {
  LoopbackHttp peer([](const Received& request, Reply& reply) {
    int left = std::stoi(request.target.substr(3));
    if (left == 0) {
      reply.send(200, "text/plain", "arrived");
    } else {
      reply.send(302, "", "", {{"Location", "/r/" + std::to_string(left - 1)}});
    }
  });
  auto ten = run(fetch({.url = peer.url("/r/10")}));
  ASSERT_TRUE(ten.ok()) << ten.error();
  EXPECT_EQ(ten.value().body, "arrived");
  EXPECT_EQ(ten.value().head.status, 200);

  auto eleven = run(fetch({.url = peer.url("/r/11")}));
  ASSERT_FALSE(eleven.ok());
  EXPECT_EQ(eleven.error(), "error following redirect for url (" + peer.url("/r/11") + ")");
}

// Each bad header must be refused before anything is sent. The connection count staying at 0 after
// every case, including the file URL, confirms this.
TEST(HttpFetch, RefusesToBuildRequestsWithBadHeadersAndSendsNothing) {
  LoopbackHttp peer([](const Received&, Reply& reply) { reply.send(200, "text/plain", "ok"); });
  struct Case {
    const char* what;
    std::string name;
    std::string value;
  };
  const Case cases[] = {
      {"line feed in value", "Authorization", "abc\ndef"},
      {"carriage return in value", "Authorization", "abc\r\nX-Evil: 1"},
      {"nul in value", "Authorization", std::string("a\0b", 3)},
      {"delete in value", "Authorization", "a\x7f"},
      {"blank in name", "Bad Name", "v"},
      {"empty name", "", "v"},
  };
  for (const auto& c : cases) {
    auto answer = run(fetch({.method = "POST", .url = peer.url("/"), .headers = {{c.name, c.value}}}));
    ASSERT_FALSE(answer.ok()) << c.what;
    EXPECT_EQ(answer.error(), "builder error") << c.what;
  }
  // A scheme other than HTTP is refused with the same builder error as a bad header.
  auto not_http = run(fetch({.url = "file:///etc/passwd"}));
  ASSERT_FALSE(not_http.ok());
  EXPECT_EQ(not_http.error(), "builder error");
  EXPECT_EQ(peer.connections(), 0);
}

// A refused connection and an answer held past the 300 ms total timeout give the same sending
// error text, carrying the whole URL including its query.
TEST(HttpFetch, TransportFailuresNameTheUrl) {
  // A port that was free a moment ago: the connection is refused.
  const std::string refused = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/api/x?y=1";
  auto answer = run(fetch({.url = refused}));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "error sending request for url (" + refused + ")");

  LoopbackHttp silent([](const Received&, Reply& reply) { reply.hold(); });
  auto timed_out = run(fetch({.url = silent.url("/slow"), .total_timeout = 300ms}));
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error(), "error sending request for url (" + silent.url("/slow") + ")");
}

// Content-Length promises 100 bytes but only the 9 of "only part" arrive before the connection
// ends.
TEST(HttpFetch, ABodyCutShortIsABodyError) {
  LoopbackHttp peer(
      [](const Received&, Reply& reply) { reply.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part"); });
  auto answer = run(fetch({.url = peer.url("/")}));
  ASSERT_FALSE(answer.ok());
  // rfind from position 0 returning 0 is a starts-with check; only the prefix of the body error is
  // fixed.
  EXPECT_EQ(answer.error().rfind("request or response body error: ", 0), 0u) << answer.error();
}

// A body past the request's limit ends the exchange with the body error, whether its length
// was declared or it came chunked and endless; a body of exactly the limit arrives whole.
TEST(HttpFetch, ABodyPastTheLimitIsABodyError) {
  // Body sizes come from the target path. /100000 is exactly the limit and arrives whole, while
  // /100001 is one byte over. The last case expects a body_limit of 0 to let all 5000000 bytes
  // through.
  constexpr std::size_t limit = 100'000;
  LoopbackHttp peer([](const Received& request, Reply& reply) {
    if (request.target == "/endless") {
      reply.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      // Each chunk is its hex size line "4000" followed by 0x4000 (16384) bytes of 'x'. The loop
      // keeps writing until a write fails, so the body only ends when the client closes.
      const std::string piece = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
      while (reply.write(piece)) {}
      return;
    }
    // The path without its leading slash, read as a number, is the body's size.
    const std::size_t size = std::stoul(request.target.substr(1));
    reply.send(200, "application/json", std::string(size, 'y'));
  });
  struct Case {
    std::string target;
    std::size_t body_limit;
    bool whole;
  };
  const Case cases[] = {
      {"/100000", limit, true},   {"/100001", limit, false}, {"/5000000", limit, false},
      {"/endless", limit, false}, {"/5000000", 0, true},
  };
  for (const auto& c : cases) {
    auto answer = run(fetch({.url = peer.url(c.target), .body_limit = c.body_limit}));
    if (c.whole) {
      ASSERT_TRUE(answer.ok()) << c.target << ": " << answer.error();
      EXPECT_EQ(answer.value().body.size(), std::stoul(c.target.substr(1))) << c.target;
    } else {
      ASSERT_FALSE(answer.ok()) << c.target;
      // Every failing case names the 100000 limit, the endless chunked one included.
      EXPECT_EQ(answer.error(), "request or response body error: body larger than 100000 bytes") << c.target;
    }
  }
}

// Reports the thread that the coroutine continued on after its fetch, together with whether the
// fetch succeeded.
Task<std::pair<std::thread::id, bool>> fetch_and_report(std::string url) {
  // A named request: GCC 12 mis-copies braced temporaries inside co_await operands.
  Request request{.url = std::move(url)};
  auto answer = co_await fetch(std::move(request));
  co_return std::pair{std::this_thread::get_id(), answer.ok()};
}

// The coroutine is spawned on an io_context run by its own thread, and the work guard keeps run()
// from returning before the spawn arrives. use_future lets this thread wait, and the id seen after
// co_await must be that loop thread's.
TEST(HttpFetch, ResumesOnTheAwaitingExecutor) {
  LoopbackHttp peer([](const Received&, Reply& reply) { reply.send(200, "text/plain", "x"); });
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::thread loop([&] { io.run(); });
  auto [resumed_on, ok] = asio::co_spawn(io, fetch_and_report(peer.url("/")), asio::use_future).get();
  EXPECT_TRUE(ok);
  EXPECT_EQ(resumed_on, loop.get_id());
  // Dropping the guard lets run() return once the work is done, so join can finish.
  work.reset();
  loop.join();
}

// giving_back: each chunk's memory goes back to the stream once its bytes are taken.
Task<std::string> read_all(std::unique_ptr<Stream> stream, bool giving_back = false) {
  std::string all;
  for (;;) {
    auto chunk = co_await stream->next();
    // A failed chunk discards what was gathered and yields the error text behind "error: ", which
    // callers match as a prefix.
    if (!chunk.ok()) co_return "error: " + chunk.error();
    // An empty optional marks the end of the body.
    if (!chunk.value()) co_return all;
    all += *chunk.value();
    // The chunk's bytes are already appended to all, so its memory can be handed back.
    if (giving_back) stream->give_back(std::move(*chunk.value()));
  }
}

TEST(HttpStream, DeliversTheBodyInOrderAfterTheHead) {
  // Large enough for many chunks, some gathered while the reader is busy; no byte repeats its
  // neighbour's place, so a reused buffer with stale bytes shows.
  std::string big;
  // 24 << 20 is 25,165,824 bytes. The values cycle every 251 bytes, so neighbouring positions
  // never hold the same value.
  for (int i = 0; i < (24 << 20); ++i) big += static_cast<char>(i % 251);
  LoopbackHttp peer([&](const Received& request, Reply& reply) {
    if (request.target == "/file") {
      reply.send(200, "application/octet-stream", big);
    } else {
      reply.send(404, "", "");
    }
  });

  auto stream = run(open({.url = peer.url("/file")}));
  ASSERT_TRUE(stream.ok()) << stream.error();
  EXPECT_EQ(stream.value()->head().status, 200);
  EXPECT_EQ(stream.value()->head().content_type, "application/octet-stream");
  EXPECT_EQ(stream.value()->head().content_length, big.size());
  EXPECT_TRUE(run(read_all(std::move(stream.value()))) == big);
  // The second read gives each chunk back, so any reuse of returned buffers must still deliver the
  // same bytes.
  auto again = run(open({.url = peer.url("/file")}));
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(run(read_all(std::move(again.value()), true)) == big) << "with the chunks' memory given back";

  // /empty falls to the handler's 404 branch with an empty body. open still succeeds, and the
  // stream ends at once with no chunk.
  auto empty = run(open({.url = peer.url("/empty")}));
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(empty.value()->head().status, 404);
  EXPECT_EQ(run(read_all(std::move(empty.value()))), "");
}

// Failures before the head arrives come from open itself, with the same texts fetch uses.
TEST(HttpStream, FailuresBeforeTheHeadFailTheOpen) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/f";
  auto stream = run(open({.url = refused}));
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(stream.error(), "error sending request for url (" + refused + ")");
  auto bad = run(open({.url = refused, .headers = {{"X", "a\nb"}}}));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "builder error");
}

// The server writes a 256 MiB body in 64 KiB blocks and counts what it sent. A failed write is
// taken as the client having gone.
TEST(HttpStream, PausesForAnIdleReaderAndCancelsWhenDropped) {
  constexpr std::size_t total = 256u << 20;
  std::atomic<std::size_t> sent{0};
  std::atomic<bool> client_gone{false};
  LoopbackHttp peer([&](const Received&, Reply& reply) {
    reply.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
    const std::string block(64 * 1024, 'z');
    while (sent < total) {
      if (!reply.write(block)) {
        client_gone = true;
        return;
      }
      sent += block.size();
    }
  });

  auto opened = run(open({.url = peer.url("/huge")}));
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto stream = std::move(opened.value());
  EXPECT_EQ(stream->head().content_length, total);
  // open has returned with the head; the first chunk shows the body had started before the reader
  // goes idle.
  auto first = run(stream->next());
  ASSERT_TRUE(first.ok() && first.value());
  EXPECT_FALSE(first.value()->empty());
  // An unpaused transfer drains the whole body over loopback in a fraction of this wait.
  std::this_thread::sleep_for(500ms);
  // Less than 64 MiB sent after the wait means the idle reader held back the server's writes.
  EXPECT_LT(sent.load(), total / 4);
  // What arrived meanwhile comes as one gathered chunk, bounded so memory stays small.
  auto gathered = run(stream->next());
  ASSERT_TRUE(gathered.ok() && gathered.value());
  // More than one block shows that chunks were gathered. The ceiling is 1 MiB plus one block,
  // 1,114,112 bytes.
  EXPECT_GT(gathered.value()->size(), 64u * 1024);
  EXPECT_LE(gathered.value()->size(), (1u << 20) + 64u * 1024);

  // Dropping the stream must close the connection: the server's next write fails, and it stops
  // before sending the whole body.
  stream.reset();
  EXPECT_TRUE(eventually([&] { return client_gone.load(); }));
  EXPECT_LT(sent.load(), total);
}

// The head and 5 of 100 bytes arrive, then the server holds. With a 200 ms stall_timeout the open
// has already succeeded, so the failure shows up while reading as a body error.
TEST(HttpStream, AStalledBodyEndsWithABodyError) {
  LoopbackHttp peer([](const Received&, Reply& reply) {
    reply.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst");
    reply.hold();
  });
  auto opened = run(open({.url = peer.url("/"), .stall_timeout = 200ms}));
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto text = run(read_all(std::move(opened.value())));
  EXPECT_EQ(text.rfind("error: request or response body error: ", 0), 0u) << text;
}

// The failure of an exchange, fetched whole or streamed to its end; none when it succeeded.
Task<std::optional<Error>> failure_of(Request request, bool streamed) {
  // A streamed exchange is read chunk by chunk to its end, so a failure in the middle of the body
  // is caught, not only one at open.
  if (!streamed) {
    auto answer = co_await fetch(std::move(request));
    if (answer) co_return std::nullopt;
    co_return answer.failure();
  }
  auto opened = co_await open(std::move(request));
  if (!opened) co_return opened.failure();
  auto stream = std::move(opened).value();
  for (;;) {
    auto chunk = co_await stream->next();
    if (!chunk) co_return chunk.failure();
    if (!chunk.value()) co_return std::nullopt;
  }
}

// Each kind of failure has its own target: redirects counting down from /r/N, a held connection, a
// short body, a head followed by silence, and 200 bytes otherwise. The 200 bytes make /big exceed
// a body_limit of 100.
TEST(HttpErrors, EachFailureHasItsKindBesideItsText) {
  LoopbackHttp peer([](const Received& request, Reply& reply) {
    const std::string& target = request.target;
    if (target.rfind("/r/", 0) == 0) {
      reply.send(302, "", "", {{"Location", "/r/" + std::to_string(std::stoi(target.substr(3)) - 1)}});
    } else if (target == "/silent") {
      reply.hold();
    } else if (target == "/cut") {
      reply.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part");
    } else if (target == "/head-then-silence") {
      reply.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst");
      reply.hold();
    } else {
      reply.send(200, "text/plain", std::string(200, 'b'));
    }
  });
  const std::string refused = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/x";
  const std::string body_error = "request or response body error: ";
  struct Case {
    const char* what;
    Request request;
    bool streamed;
    ErrorKind kind;
    std::string text;
    bool whole_text;  // else the text begins with it
  };
  // Where the time runs out decides the kind. A total or stall timeout before the head is a
  // timeout, while after the head it is a body error. A stalled stream's body error ends in
  // "operation timed out".
  const Case cases[] = {
      {"bad header value",
       {.url = peer.url("/"), .headers = {{"X", "a\nb"}}},
       false,
       ErrorKind::building,
       "builder error",
       true},
      {"bad header value, streamed",
       {.url = peer.url("/"), .headers = {{"X", "a\nb"}}},
       true,
       ErrorKind::building,
       "builder error",
       true},
      {"not an HTTP URL", {.url = "ftp://127.0.0.1/"}, false, ErrorKind::building, "builder error", true},
      {"refused", {.url = refused}, false, ErrorKind::sending, "error sending request for url (" + refused + ")", true},
      {"refused, streamed",
       {.url = refused},
       true,
       ErrorKind::sending,
       "error sending request for url (" + refused + ")",
       true},
      {"no answer within the time limit",
       {.url = peer.url("/silent"), .total_timeout = 300ms},
       false,
       ErrorKind::timeout,
       "error sending request for url (" + peer.url("/silent") + ")",
       true},
      {"no head within the stall limit, streamed",
       {.url = peer.url("/silent"), .stall_timeout = 300ms},
       true,
       ErrorKind::timeout,
       "error sending request for url (" + peer.url("/silent") + ")",
       true},
      {"eleven redirects",
       {.url = peer.url("/r/11")},
       false,
       ErrorKind::redirect,
       "error following redirect for url (" + peer.url("/r/11") + ")",
       true},
      {"eleven redirects, streamed",
       {.url = peer.url("/r/11")},
       true,
       ErrorKind::redirect,
       "error following redirect for url (" + peer.url("/r/11") + ")",
       true},
      {"body cut short", {.url = peer.url("/cut")}, false, ErrorKind::body, body_error, false},
      {"body cut short, streamed", {.url = peer.url("/cut")}, true, ErrorKind::body, body_error, false},
      {"body past the limit",
       {.url = peer.url("/big"), .body_limit = 100},
       false,
       ErrorKind::body,
       body_error + "body larger than 100 bytes",
       true},
      {"time limit after the head",
       {.url = peer.url("/head-then-silence"), .total_timeout = 300ms},
       false,
       ErrorKind::body,
       body_error,
       false},
      {"stalled body, streamed",
       {.url = peer.url("/head-then-silence"), .stall_timeout = 300ms},
       true,
       ErrorKind::body,
       body_error + "operation timed out",
       true},
  };
  for (const auto& c : cases) {
    // cases is const, so passing c.request to failure_of, which takes it by value, copies it.
    auto failure = run(failure_of(c.request, c.streamed));
    ASSERT_TRUE(failure.has_value()) << c.what;
    EXPECT_EQ(failure->kind, c.kind) << c.what << ": " << failure->text;
    if (c.whole_text) {
      EXPECT_EQ(failure->text, c.text) << c.what;
    } else {
      EXPECT_EQ(failure->text.rfind(c.text, 0), 0u) << c.what << ": " << failure->text;
    }
  }
}

// What a coroutine got to before its runtime went: how far it came, and whether its frame is gone.
struct Progress {
  std::atomic<int> steps{0};
  std::atomic<bool> destroyed{false};
};

// Lives in the coroutine frame, so its destructor runs exactly when that frame is destroyed.
struct MarksDestruction {
  Progress* progress;
  ~MarksDestruction() { progress->destroyed = true; }
};

// Counts one step after each await that completes. A case's steps_before says which await is
// pending when the runtime goes: 0 for the answer or the head, 1 for the first chunk.
Task<void> exchange_step_by_step(std::string url, bool streamed, Progress& progress) {
  MarksDestruction mark{&progress};
  Request request{.url = std::move(url)};
  if (!streamed) {
    auto answer = co_await fetch(std::move(request));
    ++progress.steps;
    co_return;
  }
  auto opened = co_await open(std::move(request));
  ++progress.steps;
  if (!opened) co_return;
  auto stream = std::move(opened).value();
  auto chunk = co_await stream->next();
  ++progress.steps;
}

// A transfer that ends after its runtime stopped or was destroyed resumes nothing and touches
// nothing of that runtime; the waiting coroutine is destroyed with the runtime.
TEST(HttpShutdown, ATransferEndingAfterTheRuntimeResumesNothing) {
  struct Case {
    const char* what;
    std::string target;
    bool streamed;
    int steps_before;  // how far the coroutine comes before the runtime goes
    bool stop_first;   // the runtime is stopped, the transfer ends, then the runtime is destroyed
  };
  const Case cases[] = {
      {"fetch awaiting its answer, runtime destroyed", "/late", false, 0, false},
      {"fetch awaiting its answer, runtime stopped", "/late", false, 0, true},
      {"stream awaiting its head, runtime destroyed", "/late", true, 0, false},
      {"stream awaiting its head, runtime stopped", "/late", true, 0, true},
      {"stream awaiting a chunk, runtime destroyed", "/head-first", true, 1, false},
      {"stream awaiting a chunk, runtime stopped", "/head-first", true, 1, true},
  };
  for (const auto& c : cases) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> answered{false};
    // /now answers at once and serves as the later exchange. Other targets wait for release, and
    // /head-first sends its head first so that open succeeds and the coroutine blocks on next.
    LoopbackHttp peer([&](const Received& request, Reply& reply) {
      if (request.target == "/now") {
        reply.send(200, "text/plain", "now");
        return;
      }
      if (request.target == "/head-first") reply.write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
      released.wait();
      if (request.target == "/head-first") {
        reply.write("late");
      } else {
        reply.send(200, "text/plain", "late");
      }
      answered = true;
    });
    // The transfer has ended once its answer is out and a later exchange has gone through the
    // network thread.
    auto let_the_transfer_end = [&] {
      release.set_value();
      ASSERT_TRUE(eventually([&] { return answered.load(); })) << c.what;
      auto later = run(fetch({.url = peer.url("/now")}));
      ASSERT_TRUE(later.ok()) << c.what << ": " << later.error();
    };

    Progress progress;
    auto runtime = std::make_unique<Runtime>(2, 1);
    runtime->spawn(exchange_step_by_step(peer.url(c.target), c.streamed, progress));
    // Waits until the request has reached the server and the coroutine sits at the expected await,
    // so the runtime goes while the transfer is still pending.
    ASSERT_TRUE(eventually([&] { return !peer.received().empty() && progress.steps == c.steps_before; })) << c.what;
    if (c.stop_first) {
      // Once stopped, the runtime keeps the frame but cannot resume it. The finished transfer
      // leaves it alive, and only destroying the runtime frees it.
      runtime->stop();
      let_the_transfer_end();
      EXPECT_FALSE(progress.destroyed) << c.what;  // its result waits in the stopped runtime
      runtime.reset();
    } else {
      // Destroying first frees the frame at once; the answer that comes afterwards must neither
      // resume it nor touch the runtime.
      runtime.reset();
      EXPECT_TRUE(progress.destroyed) << c.what;
      let_the_transfer_end();
    }
    EXPECT_TRUE(progress.destroyed) << c.what;
    // The step count is unchanged, so the completion never resumed the coroutine.
    EXPECT_EQ(progress.steps, c.steps_before) << c.what;
  }
}

// tinyproxy, started in the foreground on loopback with a config of its own.
class Tinyproxy {
 public:
  // The directory is named after this process's id, and the port is a loopback port that is free
  // at this moment. A failed spawn leaves pid_ at 0, so ready() reports false.
  Tinyproxy() {
    dir_ = std::filesystem::temp_directory_path() / ("tinyproxy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    port_ = std::to_string(free_loopback_port());
    std::ofstream(dir_ / "tinyproxy.conf")
        << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\n"
        << "Allow 127.0.0.1\nLogLevel Info\nLogFile \"" << (dir_ / "log").string() << "\"\nMaxClients 10\n";
    std::string conf = (dir_ / "tinyproxy.conf").string();
    const char* argv[] = {"tinyproxy", "-d", "-c", conf.c_str(), nullptr};
    if (posix_spawnp(&pid_, "tinyproxy", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
  }
  // SIGTERM followed by waitpid reaps the proxy before its directory, with the config and the log,
  // is removed.
  ~Tinyproxy() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  // Ready once a TCP connect to the proxy's port succeeds within eventually's retries. A process
  // that never started is never ready.
  bool ready() const {
    if (pid_ <= 0) return false;
    return eventually([&] {
      asio::io_context io;
      tcp::socket probe(io);
      boost::system::error_code error;
      probe.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port_))}, error);
      return !error;
    });
  }
  std::string url() const { return "http://127.0.0.1:" + port_; }

 private:
  std::filesystem::path dir_;
  std::string port_;
  pid_t pid_ = 0;
};

// First clears every proxy variable in both cases, so the outer environment cannot route a case,
// then sets the given ones. The destructor unsets only the names it set, and the rest stay
// cleared.
class ScopedEnv {
 public:
  explicit ScopedEnv(std::vector<std::pair<std::string, std::string>> values) : values_(std::move(values)) {
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
      ::unsetenv(name);
    for (const auto& [name, value] : values_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : values_) ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

TEST(HttpProxy, TakesTheProxyFromTheEnvironmentInEitherCase) {
  Tinyproxy proxy;
  ASSERT_TRUE(proxy.ready());
  LoopbackHttp target([](const Received& request, Reply& reply) {
    reply.send(200, "text/plain", request.header("Via") ? "proxied" : "direct");
  });

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    const char* expected;
  };
  const Case cases[] = {
      {"no proxy set", {}, "direct"},
      {"upper-case HTTP_PROXY", {{"HTTP_PROXY", proxy.url()}}, "proxied"},
      {"lower-case http_proxy", {{"http_proxy", proxy.url()}}, "proxied"},
      {"ALL_PROXY", {{"ALL_PROXY", proxy.url()}}, "proxied"},
      {"HTTPS_PROXY only, for an http URL", {{"HTTPS_PROXY", proxy.url()}}, "direct"},
      {"NO_PROXY names the host", {{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "127.0.0.1"}}, "direct"},
      {"no_proxy names the host", {{"HTTP_PROXY", proxy.url()}, {"no_proxy", "127.0.0.1"}}, "direct"},
      {"NO_PROXY names another host", {{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "example.org"}}, "proxied"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so each case's variables are unset before the next case sets its
    // own.
    ScopedEnv env(c.env);
    auto answer = run(fetch({.url = target.url("/where")}));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error();
    EXPECT_EQ(answer.value().body, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace ludora::http
