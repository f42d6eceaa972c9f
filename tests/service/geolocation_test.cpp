/*
 * Tests get_user_ip against a loopback HTTP peer that plays the address-lookup service. Each case
 * scripts the peer's status and body, drives the returned task with run, and compares the result
 * with one of three JSON envelopes. A body that is exactly a success record gives a status 200
 * envelope: its ip is query followed by regionName-city in parentheses, and it carries the OS
 * text. A reachable service with any other body gives the status 411 envelope, and one that
 * refuses or never answers gives the status 500 envelope.
 */
#include "service/geolocation.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/os_info.h"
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

const std::string kUnreadable = R"({"data":null,"msg":"无法获取位置信息","status":411})";
const std::string kUnreachable = R"({"data":null,"msg":"网络请求失败","status":500})";

// Builds the expected status 200 envelope around an ip text; os comes from platform::os_text, so
// the expectation follows the machine running the test.
std::string success(const std::string& ip) {
  return R"({"data":{"ip":")" + ip + R"(","os":")" + platform::os_text() + R"("},"msg":"获取成功","status":200})";
}

TEST(GetUserIp, AnswersWithOneOfThreeEnvelopes) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string answer;
  };
  // The HTTP status is not looked at (503 still succeeds), so only the body decides. Texts are
  // escaped again on the way out and trailing blanks are accepted. A capital Success, a missing or
  // non-string member, a repeated key, trailing text or a non-object all give the status 411
  // envelope.
  const Case cases[] = {
      {"success with a further member", 200,
       R"({"status":"success","country":"中国","regionName":"浙江","city":"杭州","query":"1.2.3.4"})",
       success("1.2.3.4(浙江-杭州)")},
      {"503 with a success body", 503, R"({"status":"success","regionName":"R","city":"C","query":"5.6.7.8"})",
       success("5.6.7.8(R-C)")},
      {"texts that need escaping", 200, R"({"status":"success","regionName":"a\"b","city":"c\\d","query":"q"})",
       success(R"(q(a\"b-c\\d))")},
      {"blanks after the value", 200, "{\"status\":\"success\",\"regionName\":\"\",\"city\":\"\",\"query\":\"\"}\n ",
       success("(-)")},
      {"fail", 200, R"({"status":"fail","regionName":"R","city":"C","query":"q"})", kUnreadable},
      {"Success with a capital", 200, R"({"status":"Success","regionName":"R","city":"C","query":"q"})", kUnreadable},
      {"no city", 200, R"({"status":"success","regionName":"R","query":"q"})", kUnreadable},
      {"query as a number", 200, R"({"status":"success","regionName":"R","city":"C","query":1234})", kUnreadable},
      {"city named twice", 200, R"({"status":"success","regionName":"R","city":"C","city":"D","query":"q"})",
       kUnreadable},
      {"trailing text", 200, R"({"status":"success","regionName":"R","city":"C","query":"q"} x)", kUnreadable},
      {"not JSON", 200, "<html>", kUnreadable},
      {"an array", 200, "[]", kUnreadable},
  };
  for (const auto& c : cases) {
    // A fresh peer per case, so received() holds only this case's requests.
    LoopbackHttp peer([&](const Received&, Reply& reply) { reply.send(c.status, "application/json", c.body); });
    auto answer = run(get_user_ip(Endpoint{peer.url("/json/?lang=zh-CN")}));
    EXPECT_EQ(answer, c.answer) << c.what;
    auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].target, "/json/?lang=zh-CN");
    EXPECT_EQ(received[0].header("Authorization"), std::nullopt);
  }
}

TEST(GetUserIp, AnUnreachableOrSilentServiceGivesStatus500) {
  // A free loopback port with nothing listening, so the connection is refused and the service
  // counts as unreachable.
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::free_loopback_port()) + "/json/";
  EXPECT_EQ(run(get_user_ip(Endpoint{refused})), kUnreachable);

  LoopbackHttp silent([](const Received&, Reply& reply) { reply.hold(); });
  EXPECT_EQ(run(get_user_ip(Endpoint{silent.url("/json/"), 1000ms, 300ms})), kUnreachable);

  LoopbackHttp cut([](const Received&, Reply& reply) {
    // Declares 80 body bytes, writes fewer and does not hold, so the body ends short; the service
    // was reached, so this is unreadable, not unreachable.
    reply.write("HTTP/1.1 200 OK\r\nContent-Length: 80\r\n\r\n{\"status\":\"success\"");
  });
  EXPECT_EQ(run(get_user_ip(Endpoint{cut.url("/json/")})), kUnreadable);

  // An answer whose body runs out of time was reached but cannot be read.
  LoopbackHttp stalled([](const Received&, Reply& reply) {
    reply.write("HTTP/1.1 200 OK\r\nContent-Length: 80\r\n\r\n{\"status\":");
    reply.hold();
  });
  EXPECT_EQ(run(get_user_ip(Endpoint{stalled.url("/json/"), 1000ms, 300ms})), kUnreadable);

  auto production = geolocation_service();
  // The shortened timeouts above are for the tests only; the production endpoint waits 10 s to
  // connect and 30 s in all.
  EXPECT_EQ(production.connect_timeout, 10s);
  EXPECT_EQ(production.total_timeout, 30s);
}

// The record is small; a longer answer is not read and counts as unreadable.
TEST(GetUserIp, AnAnswerPastTheLimitIsUnreadable) {
  const std::string record = R"({"status":"success","regionName":"R","city":"C","query":"q"})";
  LoopbackHttp peer([&](const Received& request, Reply& reply) {
    // /at pads the record with spaces to exactly geolocation_answer_limit bytes and /past to one
    // byte more; trailing blanks are allowed, so only the size separates the two answers.
    const std::size_t size = request.target == "/at" ? geolocation_answer_limit : geolocation_answer_limit + 1;
    reply.send(200, "application/json", record + std::string(size - record.size(), ' '));
  });
  EXPECT_EQ(run(get_user_ip(Endpoint{peer.url("/at")})), success("q(R-C)"));
  EXPECT_EQ(run(get_user_ip(Endpoint{peer.url("/past")})), kUnreadable);
}

TEST(OsText, IsTheKernelsLowerCaseNameAndRelease) {
  // Reads the kernel release from the proc file system, so this test runs only on Linux.
  std::ifstream release_file("/proc/sys/kernel/osrelease");
  std::string release;
  std::getline(release_file, release);
  ASSERT_FALSE(release.empty());
  EXPECT_EQ(platform::os_text(), "linux " + release);
}

}  // namespace
}  // namespace ludora::service
