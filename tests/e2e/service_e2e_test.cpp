// The launcher against the substitute member service on the addresses the build points at, as
// a user meets it: splash, hand-over, the update check, a second launch, the tray's quit item,
// and a self-update from the update server.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "e2e_support.h"

namespace {

using namespace e2e;
using nlohmann::json;

// The substitute member service on its default ports, reset before each test.
class MemberService {
 public:
  MemberService(const Home& home)
      : process_("/usr/bin/node", home, {}, "dev-service",
                 {DEV_SERVICE_MAIN, "--signer", SIGNER, "--signing-key", SIGNING_KEY}),
        control_("127.0.0.1", 8787) {
    ready_ = wait_until([&] { return process_.out().rfind("ready", 0) == 0; }, 20s);
    if (ready_) control_.Post("/__control/reset", "{}", "application/json");
  }
  bool ready() const { return ready_; }
  std::string log() const { return process_.out() + process_.err(); }

  json requests(const std::string& server) {
    auto reply = control_.Get("/__control/requests?server=" + server);
    return reply ? json::parse(reply->body, nullptr, false) : json();
  }
  bool post(const std::string& path, const json& body) {
    auto reply = control_.Post(path, body.dump(), "application/json");
    return reply && reply->status == 200;
  }

 private:
  Process process_;
  httplib::Client control_;
  bool ready_ = false;
};

bool requested(const json& requests, const std::string& method, const std::string& path) {
  if (!requests.is_array()) return false;
  for (const auto& r : requests) {
    if (r.value("method", "") == method && r.value("path", "") == path) return true;
  }
  return false;
}

TEST(MemberService, LauncherHandsOverAnswersASecondLaunchAndQuitsFromTheTray) {
  Home home;
  MemberService service(home);
  ASSERT_TRUE(service.ready()) << service.log();
  // A slow update server holds the splash window long enough to look at it, even on a machine
  // so loaded that the web process takes seconds to paint.
  ASSERT_TRUE(service.post(
      "/__control/faults",
      {{"server", "update"}, {"path", "/ludora/v2/latest.json"}, {"mode", "slow"}, {"delayMs", 12000}, {"times", 1}}));

  Process launcher(LAUNCHER, home, {}, "launcher");
  const auto first = first_windows(launcher.pid());
  ASSERT_EQ(first.size(), 1u) << launcher.err();
  EXPECT_EQ(first[0].width, 900);
  EXPECT_EQ(first[0].height, 500);
  // The splash page has painted its box.
  EXPECT_TRUE(wait_until([&] { return pixel(first[0].x + 20, first[0].y + 20) == "#171A23"; }, 10s))
      << pixel(first[0].x + 20, first[0].y + 20);
  screenshot("service-splash-window");

  ASSERT_TRUE(wait_until([&] { return only_window_is(launcher.pid(), 1300, 870); }, 30s)) << launcher.err();
  std::this_thread::sleep_for(500ms);
  screenshot("service-main-window");
  EXPECT_TRUE(requested(service.requests("update"), "GET", "/ludora/v2/latest.json")) << service.requests("update");

  // A second launch ends with 0 and brings the minimised main window back.
  const auto main_window = one_window(launcher.pid());
  ASSERT_TRUE(main_window) << describe(visible_windows(std::nullopt));
  const std::string main_id = main_window->id;
  shell("xdotool windowminimize " + main_id);
  ASSERT_TRUE(wait_until([&] { return visible_windows(launcher.pid()).empty(); }, 5s));
  Process second(LAUNCHER, home, {}, "second");
  EXPECT_EQ(second.wait(20s), std::optional<int>(0)) << second.err();
  EXPECT_TRUE(wait_until([&] { return only_window_is(launcher.pid(), 1300, 870); }, 10s))
      << describe(visible_windows(std::nullopt));

  // The tray's third item ends the program with 0.
  std::vector<std::pair<int, std::string>> items;
  ASSERT_TRUE(wait_until([&] { return (items = tray_items()).size() == 3; }, 10s));
  EXPECT_EQ(items[2].second, "退出Ludora");
  click_tray_item(items[2].first);
  EXPECT_EQ(launcher.wait(10s), std::optional<int>(0)) << launcher.err();
}

TEST(MemberService, LauncherStartsANewerSignedReleaseAndEnds) {
  Home home;
  MemberService service(home);
  ASSERT_TRUE(service.ready()) << service.log();

  // The launcher runs from a folder of its own, where the new release lands beside it. The
  // release is a small program that notes where it was started.
  const fs::path folder = home / "work";
  const fs::path launcher_copy = folder / "TevrinLudora.exe";
  fs::copy_file(LAUNCHER, launcher_copy);
  const fs::path release = home / "release.sh";
  const fs::path marker = home / "started-in";
  std::ofstream(release) << "#!/bin/sh\npwd > '" << marker.string() << "'\n";
  ASSERT_TRUE(service.post("/__control/release", {{"version", "2.3.0"}, {"file", release.string()}}));

  Process launcher(launcher_copy.string(), home, {}, "launcher");
  EXPECT_EQ(launcher.wait(60s), std::optional<int>(0)) << launcher.err();
  EXPECT_TRUE(wait_until([&] { return fs::exists(marker); }, 10s));
  EXPECT_EQ(read_text(marker), folder.string() + "\n");
  EXPECT_TRUE(fs::exists(folder / "TevrinLudora2.3.0.exe"));
  EXPECT_TRUE(requested(service.requests("update"), "GET", "/ludora/v2/releases/TevrinLudora2.3.0.exe"))
      << service.requests("update");
  const std::string log = read_text(home.app_data() / "logs" / "TevrinLudora.log");
  EXPECT_NE(log.find("[INFO][app_lib::helpers] 发现新版本: 2.3.0"), std::string::npos) << log;
  EXPECT_NE(log.find("[INFO][app_lib::helpers] 新版本启动成功"), std::string::npos) << log;
}

// The launcher copied into a folder of its own, with a small program staged as release 2.3.0
// that notes when it runs.
struct StagedRelease {
  fs::path folder;
  fs::path launcher;
  fs::path marker;
};

StagedRelease stage_release(const Home& home, MemberService& service) {
  StagedRelease staged{home / "work", home / "work" / "TevrinLudora.exe", home / "release-started"};
  fs::copy_file(LAUNCHER, staged.launcher);
  const fs::path release = home / "release.sh";
  std::ofstream(release) << "#!/bin/sh\ntouch '" << staged.marker.string() << "'\n";
  EXPECT_TRUE(service.post("/__control/release", {{"version", "2.3.0"}, {"file", release.string()}}));
  return staged;
}

std::vector<std::string> release_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("TevrinLudora2", 0) == 0) names.push_back(name);
  }
  return names;
}

// An update server that answers with an error status fails the check, names the status in the
// log and leaves nothing behind, even when the body it sends is the publisher's release; the
// launcher goes on to its main window.
TEST(MemberService, UpdateAnswersOutside2xxFailTheCheckAndTheLauncherGoesOn) {
  struct Case {
    const char* name;
    std::string path;
    int status;
    std::string record;
    bool release_requested;
  };
  const std::vector<Case> cases = {
      {"manifest 500", "/ludora/v2/latest.json", 500, "[WARN][app_lib] 版本检查未完成: 获取版本信息失败: HTTP 500",
       false},
      {"release 404", "/ludora/v2/releases/TevrinLudora2.3.0.exe", 404,
       "[WARN][app_lib] 版本检查未完成: 下载新版本失败: HTTP 404", true},
  };
  for (const auto& c : cases) {
    Home home;
    MemberService service(home);
    ASSERT_TRUE(service.ready()) << service.log();
    const StagedRelease staged = stage_release(home, service);
    ASSERT_TRUE(
        service.post("/__control/faults",
                     {{"server", "update"}, {"path", c.path}, {"mode", "http-status"}, {"httpStatus", c.status}}));

    Process launcher(staged.launcher.string(), home, {}, "launcher");
    ASSERT_TRUE(wait_until([&] { return only_window_is(launcher.pid(), 1300, 870); }, 40s)) << c.name << launcher.err();
    const std::string log = read_text(home.app_data() / "logs" / "TevrinLudora.log");
    EXPECT_NE(log.find(c.record), std::string::npos) << c.name << "\n" << log;
    EXPECT_EQ(log.find("新版本启动成功"), std::string::npos) << c.name;
    EXPECT_EQ(requested(service.requests("update"), "GET", "/ludora/v2/releases/TevrinLudora2.3.0.exe"),
              c.release_requested)
        << c.name;
    EXPECT_EQ(release_files(staged.folder), std::vector<std::string>{}) << c.name;
    EXPECT_FALSE(fs::exists(staged.marker)) << c.name;
    EXPECT_TRUE(launcher.running()) << c.name;
  }
}

// A release download that stops sending gives up after 20 s of silence, with the splash window
// up until then; the launcher then goes on without the release.
TEST(MemberService, AStalledReleaseDownloadGivesUpAfterTwentySeconds) {
  Home home;
  MemberService service(home);
  ASSERT_TRUE(service.ready()) << service.log();
  const StagedRelease staged = stage_release(home, service);
  ASSERT_TRUE(service.post("/__control/faults", {{"server", "update"},
                                                 {"path", "/ludora/v2/releases/TevrinLudora2.3.0.exe"},
                                                 {"mode", "trickle"},
                                                 {"chunkBytes", 8},
                                                 {"delayMs", 90000}}));

  Process launcher(staged.launcher.string(), home, {}, "launcher");
  const fs::path log_file = home.app_data() / "logs" / "TevrinLudora.log";
  ASSERT_TRUE(
      wait_until([&] { return read_text(log_file).find("开始下载新版本: 2.3.0...") != std::string::npos; }, 40s))
      << read_text(log_file);
  const auto stalled_since = std::chrono::steady_clock::now();
  const std::string gave_up = "[WARN][app_lib] 版本检查未完成: request or response body error: operation timed out";

  std::this_thread::sleep_for(12s);
  EXPECT_EQ(read_text(log_file).find(gave_up), std::string::npos) << "gave up before 20 s";
  auto windows = visible_windows(launcher.pid());
  ASSERT_EQ(windows.size(), 1u) << describe(windows);
  EXPECT_EQ(windows[0].width, 900) << "the splash window stays while the download waits";
  screenshot("service-stalled-release-splash");

  ASSERT_TRUE(wait_until([&] { return read_text(log_file).find(gave_up) != std::string::npos; }, 30s))
      << read_text(log_file);
  const auto waited = std::chrono::steady_clock::now() - stalled_since;
  EXPECT_GE(waited, 19s);
  EXPECT_LT(waited, 40s);
  EXPECT_TRUE(wait_until([&] { return only_window_is(launcher.pid(), 1300, 870); }, 20s)) << launcher.err();
  EXPECT_EQ(release_files(staged.folder), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(staged.marker));
}

}  // namespace
