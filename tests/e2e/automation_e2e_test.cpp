// The launcher driven by WebKitGTK's WebDriver, as the interface journeys drive it, and the
// launcher that must not be drivable: started without the flag, or asked for an inspector.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "e2e_support.h"
#include "support/free_port.h"

namespace {

using namespace e2e;
using ludora::testing::free_loopback_port;
using nlohmann::json;

bool port_answers(unsigned short port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// WebKitWebDriver attached to the launcher's inspector port, spoken to over plain HTTP. Session
// creation can hang without end when there is nothing to drive, so every request has a limit,
// and the driver runs in a process group of its own that ends with it.
class Driver {
 public:
  Driver(const Home& home, unsigned short target_port) : port_(free_loopback_port()) {
    const std::string out = (home / "work/driver.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(1, 2);
      const std::string port = "--port=" + std::to_string(port_);
      const std::string target = "--target=127.0.0.1:" + std::to_string(target_port);
      execlp("WebKitWebDriver", "WebKitWebDriver", port.c_str(), target.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid_, pid_);
    wait_until([&] { return port_answers(port_); }, 10s);
  }
  ~Driver() {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // A new session asking for the launcher by name; its id, or nothing within the limit.
  std::optional<std::string> start_session(std::chrono::seconds limit) {
    const json reply = request("POST", "/session",
                               json{{"capabilities", {{"alwaysMatch", {{"browserName", "TevrinLudora"}}}}}}, limit);
    if (!reply.contains("value") || !reply["value"].contains("sessionId")) return std::nullopt;
    return reply["value"]["sessionId"].get<std::string>();
  }
  // One command of the session; the reply's "value" (null when there is none).
  json command(const std::string& session, const std::string& method, const std::string& path, const json& body = {}) {
    const json reply = request(method, "/session/" + session + path, body, 20s);
    return reply.contains("value") ? reply["value"] : json();
  }

 private:
  json request(const std::string& method, const std::string& path, const json& body, std::chrono::seconds limit) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(limit);
    client.set_write_timeout(limit);
    const std::string text = body.is_null() ? "{}" : body.dump();
    auto result = method == "POST"  ? client.Post(path, text, "application/json")
                  : method == "GET" ? client.Get(path)
                                    : client.Delete(path);
    if (!result) return json{{"transport", httplib::to_string(result.error())}};
    return json::parse(result->body, nullptr, false);
  }
  unsigned short port_;
  pid_t pid_ = -1;
};

TEST(Automation, DriverSessionReachesTheMainWindowsPage) {
  Home home;
  const unsigned short inspector = free_loopback_port();
  Process launcher(LAUNCHER, home, {"WEBKIT_INSPECTOR_SERVER=127.0.0.1:" + std::to_string(inspector)}, "launcher",
                   {"--automation"});
  ASSERT_TRUE(wait_until([&] { return port_answers(inspector); }, 30s)) << launcher.err();
  Driver driver(home, inspector);
  const auto session = driver.start_session(30s);
  ASSERT_TRUE(session) << read_text(home / "work/driver.log") << launcher.err();

  // Both windows are the session's; the main one holds the interface's page.
  const json handles = driver.command(*session, "GET", "/window/handles");
  ASSERT_TRUE(handles.is_array()) << handles;
  EXPECT_EQ(handles.size(), 2u) << handles;
  json main_page;
  for (const auto& handle : handles) {
    driver.command(*session, "POST", "/window", json{{"handle", handle}});
    const json page = driver.command(
        *session, "POST", "/execute/sync",
        json{{"script", "return {url: location.href, title: document.title, root: !!document.getElementById('root')}"},
             {"args", json::array()}});
    if (page.value("url", "") == "ludora://localhost/") main_page = page;
  }
  ASSERT_FALSE(main_page.is_null()) << handles;
  EXPECT_EQ(main_page["title"], "Ludora");
  EXPECT_EQ(main_page["root"], true);
  EXPECT_TRUE(launcher.running());
}

TEST(Automation, LauncherWithoutTheFlagCannotBeDriven) {
  Home home;
  const unsigned short inspector = free_loopback_port();
  const unsigned short inspector_page = free_loopback_port();
  Process launcher(LAUNCHER, home,
                   {"WEBKIT_INSPECTOR_SERVER=127.0.0.1:" + std::to_string(inspector),
                    "WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:" + std::to_string(inspector_page)},
                   "launcher");
  ASSERT_TRUE(wait_until([&] { return only_window_is(launcher.pid(), 1300, 870); }, 30s)) << launcher.err();
  // Neither an inspector port nor an inspector page is open, and no session can be had.
  EXPECT_FALSE(port_answers(inspector));
  EXPECT_FALSE(port_answers(inspector_page));
  Driver driver(home, inspector);
  EXPECT_FALSE(driver.start_session(5s));
  EXPECT_TRUE(launcher.running());
}

}  // namespace
