/*
 * Tests api_request against local HTTP peers that record every request and answer as each test
 * scripts. The tests cover how the method text picks GET or POST, the JSON bodies, caller headers,
 * answer decoding for any status, the answer size limit, and the failure texts returned in place
 * of answers. A final test checks that hundreds of held requests do not delay an unrelated one.
 * run turns each call into the text it answers; last() is the fixture peer's most recent request,
 * or an empty Received before any.
 */
#include "service/api_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "support/free_port.h"
#include "support/loopback_http.h"
#include "support/run_task.h"

namespace ludora::service {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttp;
using testing::Received;
using testing::Reply;
using testing::run;

// A free port that nothing listens on, so connecting to it is refused.
std::string free_port_url() { return "http://127.0.0.1:" + std::to_string(testing::free_loopback_port()); }

class ApiRequest : public ::testing::Test {
 protected:
  // The fixture peer answers every request 200 with "{}".
  LoopbackHttp peer{[](const Received&, Reply& reply) { reply.send(200, "application/json", "{}"); }};
  Endpoint endpoint() const { return Endpoint{peer.url("")}; }

  Received last() const {
    auto all = peer.received();
    return all.empty() ? Received{} : all.back();
  }
};

// Only a method whose upper-case form is exactly POST sends POST. Absent, empty, other verbs and a
// leading space all send GET.
TEST_F(ApiRequest, TheMethodTextChoosesPostOnlyWhenItUpperCasesToPost) {
  struct Case {
    std::optional<std::string> method;
    const char* sent;
  };
  const Case cases[] = {
      {std::nullopt, "GET"}, {"GET", "GET"},    {"post", "POST"}, {"Post", "POST"},
      {"POST", "POST"},      {"PUT", "GET"},    {"", "GET"},      {"po\xC5\xBFt", "POST"},  // ſ upper-cases to S
      {" post", "GET"},      {"DELETE", "GET"},
  };
  for (const auto& c : cases) {
    // The form and header go with every case, so the body check shows the form is sent only on
    // POST.
    auto text = run(api_request(c.method, "/m", FormMap{{"k", "v"}}, HeaderMap{{"X-Case", "1"}}, endpoint()));
    EXPECT_EQ(text, "{}");
    auto request = last();
    EXPECT_EQ(request.method, c.sent) << c.method.value_or("(absent)");
    EXPECT_EQ(request.header("X-Case"), "1");
    EXPECT_EQ(request.body, request.method == "POST" ? R"({"k":"v"})" : "");
  }
}

// A POST without a form still sends "{}" with a JSON Content-Type.
TEST_F(ApiRequest, PostBodiesAreJsonObjectsOfStrings) {
  (void)run(api_request("POST", "/p", std::nullopt, std::nullopt, endpoint()));
  EXPECT_EQ(last().body, "{}");
  EXPECT_EQ(last().header("Content-Type"), "application/json");

  FormMap body{{"quote", "a\"b"}, {"slash", "c\\d"}, {"lines", "\n\r\t\b\f"}, {"ctl", "\x01\x1f"}, {"zh", "中文"}};
  (void)run(api_request("POST", "/p", body, std::nullopt, endpoint()));
  // The members come out in name order.
  EXPECT_EQ(last().body, R"({"ctl":"\u0001\u001f","lines":"\n\r\t\b\f","quote":"a\"b","slash":"c\\d","zh":"中文"})");
}

// A caller's Content-Type in any letter case replaces the default, so exactly one such header is
// sent.
TEST_F(ApiRequest, AContentTypeOfTheCallerIsKeptAlone) {
  for (const char* name : {"Content-Type", "content-type", "CONTENT-TYPE", "cOnTeNt-TyPe"}) {
    (void)run(api_request("POST", "/p", FormMap{}, HeaderMap{{name, "text/plain"}}, endpoint()));
    auto request = last();
    EXPECT_EQ(request.header_count("Content-Type"), 1u) << name;
    EXPECT_EQ(request.header("Content-Type"), "text/plain") << name;
  }
}

// A GET drops the form and sends no Content-Length, but keeps all caller headers, including
// Content-Type.
TEST_F(ApiRequest, AGetSendsItsHeadersButNoBody) {
  (void)run(api_request("GET", "/g?x=1", FormMap{{"ignored", "yes"}},
                        HeaderMap{{"Authorization", "t"}, {"Content-Type", "application/json"}}, endpoint()));
  auto request = last();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/g?x=1");
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.header("Content-Length"), std::nullopt);
  EXPECT_EQ(request.header("Authorization"), "t");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
}

// The answer body comes back for any status. Its charset is taken from Content-Type, an unknown
// charset is read as UTF-8, and a leading FF FE byte order mark overrides the header. Invalid
// UTF-8 bytes become EF BF BD.
TEST(ApiRequestAnswers, BodiesAreDecodedAndReturnedWhateverTheStatus) {
  struct Case {
    const char* what;
    int status;
    std::string content_type;
    std::string body;
    std::string text;
  };
  const std::string zh = "\xE4\xB8\xAD\xE6\x96\x87";
  const Case cases[] = {
      {"500 with a plain body", 500, "text/html", "oops", "oops"},
      {"404 with JSON", 404, "application/json", R"({"status":404})", R"({"status":404})"},
      {"GBK named by charset", 200, "application/json; charset=GBK", "\xD6\xD0\xCE\xC4", zh},
      {"unknown charset read as UTF-8", 200, "text/plain; charset=x-unknown", zh, zh},
      {"FF FE beats the header", 200, "text/plain; charset=gbk", std::string("\xFF\xFE\x2D\x4E\x87\x65", 6), zh},
      {"invalid UTF-8", 200, "application/json",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& c : cases) {
    // Each case gets its own peer, which captures the case by reference.
    LoopbackHttp peer([&](const Received&, Reply& reply) { reply.send(c.status, c.content_type, c.body); });
    EXPECT_EQ(run(api_request(std::nullopt, "/x", std::nullopt, std::nullopt, Endpoint{peer.url("")})), c.text)
        << c.what;
  }
}

// Member-service answers may be large (a few MiB arrive whole), but not without end: past the
// limit the answer is the client's body error text.
TEST(ApiRequestFailures, AnAnswerPastTheLimitGivesTheBodyErrorText) {
  // One byte past member_answer_limit.
  const std::string past(member_answer_limit + 1, ' ');
  LoopbackHttp peer([&](const Received& request, Reply& reply) {
    // "/large" gets 4 << 20 = 4194304 spaces after "{}", and any other path gets the oversized
    // body.
    reply.send(200, "application/json", request.target == "/large" ? "{}" + std::string(4 << 20, ' ') : past);
  });
  // 4194304 + 2 bytes arrive whole, so the limit lies above that size.
  EXPECT_EQ(run(api_request(std::nullopt, "/large", std::nullopt, std::nullopt, Endpoint{peer.url("")})).size(),
            (4u << 20) + 2);
  EXPECT_EQ(run(api_request(std::nullopt, "/past", std::nullopt, std::nullopt, Endpoint{peer.url("")})),
            "request or response body error: body larger than " + std::to_string(member_answer_limit) + " bytes");
}

// A refused connection, an endless redirect chain, a body shorter than its Content-Length, a peer
// that never answers, and a header value with a newline each give their own failure text.
TEST(ApiRequestFailures, GiveTheClientsFailureTexts) {
  const std::string refused = free_port_url();
  EXPECT_EQ(run(api_request(std::nullopt, "/index/Index/getGameList", std::nullopt, std::nullopt, Endpoint{refused})),
            "error sending request for url (" + refused + "/index/Index/getGameList)");

  LoopbackHttp redirects([](const Received& request, Reply& reply) {
    // Each redirect points to the same path plus "x", so the chain never ends.
    reply.send(302, "", "", {{"Location", request.target + "x"}});
  });
  EXPECT_EQ(run(api_request(std::nullopt, "/r", std::nullopt, std::nullopt, Endpoint{redirects.url("")})),
            "error following redirect for url (" + redirects.url("/r") + ")");

  LoopbackHttp cut(
      [](const Received&, Reply& reply) { reply.write("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"sta"); });
  auto text = run(api_request(std::nullopt, "/c", std::nullopt, std::nullopt, Endpoint{cut.url("")}));
  EXPECT_EQ(text.rfind("request or response body error", 0), 0u) << text;

  LoopbackHttp silent([](const Received&, Reply& reply) { reply.hold(); });
  Endpoint impatient{silent.url(""), 1000ms, 300ms};
  EXPECT_EQ(run(api_request("POST", "/s", std::nullopt, std::nullopt, impatient)),
            "error sending request for url (" + silent.url("/s") + ")");

  LoopbackHttp unused([](const Received&, Reply& reply) { reply.send(200, "", "{}"); });
  // The bad header value is refused before any connection, which the zero count at the end
  // confirms.
  EXPECT_EQ(
      run(api_request("POST", "/t", std::nullopt, HeaderMap{{"Authorization", "a\nb"}}, Endpoint{unused.url("")})),
      "builder error");
  EXPECT_EQ(unused.connections(), 0);
}

// The member service's base URL is non-empty and has no trailing slash, so paths starting with "/"
// join to it with exactly one slash.
TEST(MemberServiceEndpoint, WaitsTenSecondsToConnectAndThirtyInAll) {
  auto endpoint = Endpoint::member_service();
  EXPECT_EQ(endpoint.connect_timeout, 10s);
  EXPECT_EQ(endpoint.total_timeout, 30s);
  EXPECT_FALSE(endpoint.base_url.empty());
  EXPECT_NE(endpoint.base_url.back(), '/');
}

// Records when each of the slow requests ends and what it answered.
struct SlowRequests {
  std::mutex mutex;
  std::vector<std::string> answers;
  std::atomic<int> done{0};
};

// The endpoint is taken by value and moved into the call, so each task holds its own copy.
Task<void> slow_request(Endpoint endpoint, SlowRequests& slow) {
  auto text = co_await api_request(std::nullopt, "/slow", std::nullopt, std::nullopt, std::move(endpoint));
  std::lock_guard lock(slow.mutex);
  slow.answers.push_back(std::move(text));
  ++slow.done;
}

// 200 requests sit on a peer that never answers, and meanwhile a request to another peer must
// finish while none of them has ended. Afterwards every held request ends with the sending error.
TEST(ApiRequestConcurrency, HundredsOfWaitingRequestsHoldNoWorker) {
  std::atomic<int> arrived{0};
  LoopbackHttp silent([&](const Received&, Reply& reply) {
    ++arrived;
    reply.hold();
  });
  LoopbackHttp live([](const Received&, Reply& reply) { reply.send(200, "application/json", R"({"status":200})"); });

  constexpr int kSlow = 200;
  SlowRequests slow;
  Endpoint patient{silent.url(""), 10s, 6s};
  for (int i = 0; i < kSlow; ++i) testing::test_runtime().spawn(slow_request(patient, slow));
  // All of them are under way (the silent peer has read every request) before the live one starts.
  for (int i = 0; i < 2000 && arrived < kSlow; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(arrived.load(), kSlow);

  EXPECT_EQ(run(api_request(std::nullopt, "/live", std::nullopt, std::nullopt, Endpoint{live.url("")})),
            R"({"status":200})");
  EXPECT_EQ(slow.done.load(), 0);  // the live answer did not wait for any of them

  // Polls for up to 4000 * 5 ms = 20 s, long enough for each held request to end.
  for (int i = 0; i < 4000 && slow.done < kSlow; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(slow.done.load(), kSlow);
  for (const auto& answer : slow.answers)
    EXPECT_EQ(answer, "error sending request for url (" + silent.url("/slow") + ")");
}

}  // namespace
}  // namespace ludora::service
