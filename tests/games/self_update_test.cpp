/*
 * Tests the self-update path. is_newer_version orders versions. check_update fetches a JSON
 * manifest, and when it announces a newer version it downloads the release next to the executable
 * under the name product plus version plus ".exe", checks the publisher's signature and the signed
 * product and version, starts the release and calls the exit hook. SelfUpdateTest serves the
 * manifest and release from a loopback server whose answers read the fixture's members.
 * UpdateSettings injects the executable path, the shortcut and the exit hooks so that no real
 * process ends. LogCapture lets log records be compared in order. OnOpen acts on the release file
 * from another thread when it is opened, to test changes made during the check.
 */
#include "games/self_update.h"

#include <poll.h>
#include <sys/inotify.h>

#include "platform/signature.h"
#include "support.h"

namespace ludora::testing {
namespace {

TEST(VersionOrder, ComparesVersionsAsVersions) {
  struct Case {
    const char* candidate;
    bool newer;  // than 2.2.0
  };
  const std::vector<Case> cases = {
      {"2.3.0", true},         {"2.2.1", true},
      {"2.2.0.1", true},       {"3", true},
      {"2.10.0", true},        {"10.0.0", true},
      {"2.2.10", true},        {"2.3.0-beta", true},
      {"2.3.0+build.5", true}, {"2.2.0", false},
      {"2.2", false},          {"2.2.0.0", false},
      {"1.9.9", false},        {"2.2.0-beta", false},
      {"2.2.0+build", false},  {"", false},
      {"v2.3.0", false},       {"2.3.x", false},
      {"2..3", false},         {"2.3.", false},
      {"2.3.0/../x", false},   {"2.3.0\\x", false},
      {"C:2.3", false},        {"2.3.0-", false},
      {"2.3.0-a..b", false},   {"99999999999999999999.0", false},
      {" 2.3.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.candidate, "2.2.0"), c.newer) << c.candidate;

  // Pre-releases: numeric identifiers as numbers, before alphanumeric ones, shorter sets first.
  const std::vector<std::pair<const char*, const char*>> ascending = {
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0-1", "1.0.0-a"},
  };
  // Both directions are checked, so a comparison that answered true for both sides, or false for
  // both, would fail.
  for (const auto& [lower, higher] : ascending) {
    EXPECT_TRUE(is_newer_version(higher, lower)) << higher << " > " << lower;
    EXPECT_FALSE(is_newer_version(lower, higher)) << lower << " < " << higher;
  }
  // An unparseable current version makes nothing newer.
  EXPECT_FALSE(is_newer_version("2.3.0", "not a version"));
}

// A release that is a real program: a script that leaves a mark when it runs; the signature
// trailer after its last line is never read by the shell.
std::string release_script(const fs::path& mark) {
  // "exit 0" ends the shell before it reaches the signature trailer appended after the script.
  return "#!/bin/sh\necho started > '" + mark.string() + "'\nexit 0\n";
}

class SelfUpdateTest : public ::testing::Test {
 protected:
  TempDir dir;
  KeyPair publisher = make_key(dir.path(), "publisher");
  KeyPair stranger = make_key(dir.path(), "stranger");
  fs::path program_dir = dir.path() / "bin";
  fs::path mark = dir.path() / "started";
  // This is the name check_update gives release 2.3.0 beside the executable. Later tests plant
  // files or links under it.
  fs::path new_exe = program_dir / "TevrinLudora2.3.0.exe";
  // The mutex guards the members that the server thread reads in answer and the requested list it
  // appends to.
  std::mutex mutex;
  std::string manifest;
  std::string release;  // body served at /release
  bool drop_release = false;
  int manifest_status = 200;
  int release_status = 200;
  std::vector<std::string> requested;
  // -1 means the exit hook was never called.
  std::atomic<int> exit_code{-1};
  std::atomic<int> shortcuts{0};
  // Last, so that it is gone before the members its answers read.
  LoopbackHttp server{[this](const Received& request, Reply& reply) { answer(request, reply); }};

  void SetUp() override { fs::create_directories(program_dir); }

  // Each value is copied under the lock and the lock is released before replying, so a slow or
  // held reply never blocks requests() or a test changing the members.
  void answer(const Received& request, Reply& reply) {
    std::unique_lock lock(mutex);
    if (request.target == "/latest.json") {
      requested.push_back(request.target);
      const std::string body = manifest;
      const int status = manifest_status;
      lock.unlock();
      reply.send(status, "application/json", body);
    } else if (request.target == "/release") {
      requested.push_back(request.target);
      const std::string body = release;
      const int status = release_status;
      const bool drop = drop_release;
      lock.unlock();
      // A dropped release declares its whole length and the connection closes half-way.
      reply.head(status, "application/octet-stream", body.size());
      reply.write(drop ? std::string_view(body).substr(0, body.size() / 2) : body);
    } else {
      lock.unlock();
      // Any other path gets an empty 404.
      reply.send(404, "", "");
    }
  }

  // The release script signed as version of product; padding after its last line makes it big.
  std::string signed_release(const KeyPair& key, const std::string& version = "2.3.0",
                             const std::string& product = "TevrinLudora", std::size_t padding = 0) {
    // The padding '#' characters follow the script's last newline, forming a comment line after
    // "exit 0" that only adds size.
    write_file(dir.path() / "release.plain", release_script(mark) + std::string(padding, '#'));
    // EXPECT is used instead of ASSERT because this helper returns a value, and ASSERT can only be
    // used in functions returning void.
    EXPECT_TRUE(platform::sign_release(key.private_pem, dir.path() / "release.plain", dir.path() / "release.signed",
                                       product, version)
                    .ok());
    return read_file(dir.path() / "release.signed");
  }

  void announce(const std::string& version) {
    // The manifest's shape is ludora, then the product name, then version and url. The url always
    // points at this server's "/release".
    manifest =
        R"({"ludora":{"TevrinLudora":{"version":")" + version + R"(","url":")" + server.url("/release") + R"("}}})";
  }

  // The current version is 2.2.0. The executable path is never created, only its folder is used.
  // The hooks count shortcut calls and record the exit code instead of ending the process.
  UpdateSettings settings(std::string manifest_url = {}) {
    UpdateSettings s;
    s.manifest_url = manifest_url.empty() ? server.url("/latest.json") : manifest_url;
    s.publisher_public_key_pem = publisher.public_pem;
    s.current_version = "2.2.0";
    fs::path exe = program_dir / "TevrinLudora.exe";
    s.executable = [exe]() -> Result<fs::path> { return exe; };
    s.create_shortcut = [this]() -> Result<void> {
      ++shortcuts;
      return {};
    };
    s.exit = [this](int code) { exit_code = code; };
    return s;
  }

  std::vector<std::string> requests() {
    std::lock_guard lock(mutex);
    return requested;
  }

  std::vector<std::string> files_in_program_dir() {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(program_dir)) names.push_back(entry.path().filename().string());
    // The names are sorted so that listings compare independently of directory order.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SelfUpdateTest, ManifestCasesAndTheirRecords) {
  struct Case {
    const char* name;
    std::string manifest;
    std::vector<std::string> records;
  };
  const std::string url = server.url("/release");
  // Every case ends up_to_date with no download. The not-newer versions, empty or non-text urls
  // and a version holding a slash share the completion record. A missing or malformed product
  // entry gives the first warning, and a missing url or null version gives the second.
  const std::vector<Case> cases = {
      {"not newer",
       R"({"ludora":{"TevrinLudora":{"version":"2.2.0","url":")" + url + R"("}}})",
       {"[INFO][app_lib::helpers] 版本检查完成"}},
      {"older",
       R"({"ludora":{"TevrinLudora":{"version":"1.9.9","url":")" + url + R"("}}})",
       {"[INFO][app_lib::helpers] 版本检查完成"}},
      {"pre-release of this version",
       R"({"ludora":{"TevrinLudora":{"version":"2.2.0-beta","url":")" + url + R"("}}})",
       {"[INFO][app_lib::helpers] 版本检查完成"}},
      {"empty url",
       R"({"ludora":{"TevrinLudora":{"version":"2.3.0","url":""}}})",
       {"[INFO][app_lib::helpers] 版本检查完成"}},
      {"url not a text",
       R"({"ludora":{"TevrinLudora":{"version":"2.3.0","url":7}}})",
       {"[INFO][app_lib::helpers] 版本检查完成"}},
      {"version holding a slash",
       R"({"ludora":{"TevrinLudora":{"version":"2.3.0/../../x","url":")" + url + R"("}}})",
       {"[INFO][app_lib::helpers] 版本检查完成"}},
      {"no ludora", R"({"other":{}})", {"[WARN][app_lib::helpers] 未找到应用更新信息"}},
      {"no product entry", R"({"ludora":{"Other":{}}})", {"[WARN][app_lib::helpers] 未找到应用更新信息"}},
      {"null product entry", R"({"ludora":{"TevrinLudora":null}})", {"[WARN][app_lib::helpers] 未找到应用更新信息"}},
      {"ludora not an object", R"({"ludora":[1]})", {"[WARN][app_lib::helpers] 未找到应用更新信息"}},
      {"document not an object", R"([1,2])", {"[WARN][app_lib::helpers] 未找到应用更新信息"}},
      {"no url", R"({"ludora":{"TevrinLudora":{"version":"2.3.0"}}})", {"[WARN][app_lib::helpers] 版本信息不完整"}},
      {"null version",
       R"({"ludora":{"TevrinLudora":{"version":null,"url":"x"}}})",
       {"[WARN][app_lib::helpers] 版本信息不完整"}},
  };
  for (const auto& c : cases) {
    manifest = c.manifest;
    LogCapture capture;
    auto outcome = run(check_update(settings()));
    ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.error();
    EXPECT_EQ(outcome.value(), UpdateOutcome::up_to_date) << c.name;
    std::vector<std::string> expected = {"[INFO][app_lib::helpers] 开始版本检查..."};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(capture.records(), expected) << c.name;
  }
  // Only the manifest may have been requested, nothing may be written beside the program, and exit
  // must not be called.
  for (const auto& path : requests()) EXPECT_EQ(path, "/latest.json");
  EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{});
  EXPECT_EQ(exit_code, -1);
}

TEST_F(SelfUpdateTest, BrokenManifestsFail) {
  // Both an HTML error page served with 200 and an empty body fail as undecodable JSON rather than
  // counting as "no update".
  for (const std::string body : {"<html><body>502 Bad Gateway</body></html>", ""}) {
    manifest = body;
    auto outcome = run(check_update(settings()));
    ASSERT_FALSE(outcome.ok()) << body;
    EXPECT_EQ(outcome.error().rfind("error decoding response body: ", 0), 0u) << outcome.error();
  }
  const std::string gone = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/ludora/v2/latest.json";
  auto outcome = run(check_update(settings(gone)));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "error sending request for url (" + gone + ")");
}

// A server that never finishes answering must not hold the start-up for ever.
TEST_F(SelfUpdateTest, SlowManifestAndStalledReleaseAreBounded) {
  // The manifest never comes; the release stops after its first line.
  LoopbackHttp slow([](const Received& request, Reply& reply) {
    if (request.target == "/release") {
      reply.head(200, "application/octet-stream", 1000);
      reply.write("#!/bin/sh\n");
    }
    reply.hold();
  });

  UpdateSettings s = settings(slow.url("/latest.json"));
  // manifest_limit bounds the manifest fetch as a whole. Reaching it gives the same text as a
  // refused connection.
  s.manifest_limit = 300ms;
  auto outcome = run(check_update(std::move(s)));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "error sending request for url (" + slow.url("/latest.json") + ")");

  // The manifest comes from the normal server but points at the stalled release, so
  // release_stall_limit is what ends this second check.
  manifest = R"({"ludora":{"TevrinLudora":{"version":"2.3.0","url":")" + slow.url("/release") + R"("}}})";
  s = settings();
  s.release_stall_limit = 300ms;
  outcome = run(check_update(std::move(s)));
  ASSERT_FALSE(outcome.ok());
  EXPECT_FALSE(outcome.error().empty());
  EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{});
  EXPECT_EQ(exit_code, -1);
}

TEST_F(SelfUpdateTest, NewerSignedReleaseIsFetchedStartedAndEndsTheProcess) {
  // Version 2.10.0 is newer only when compared by number. The saved file keeps the signed bytes,
  // trailer included, and no ".part" file remains.
  release = signed_release(publisher, "2.10.0");
  announce("2.10.0");
  LogCapture capture;
  auto outcome = run(check_update(settings()));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value(), UpdateOutcome::restarting);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(capture.records(), (std::vector<std::string>{
                                   "[INFO][app_lib::helpers] 开始版本检查...",
                                   "[INFO][app_lib::helpers] 发现新版本: 2.10.0",
                                   "[INFO][app_lib::helpers] 开始下载新版本: 2.10.0...",
                                   "[INFO][app_lib::helpers] 新版本下载完成",
                                   "[INFO][app_lib::helpers] 新版本启动成功",
                               }));
  EXPECT_EQ(read_file(program_dir / "TevrinLudora2.10.0.exe"), release);
  EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{"TevrinLudora2.10.0.exe"});
  // The mark shows that the release was really started, not just written.
  EXPECT_TRUE(eventually([&] { return fs::exists(mark); }));
}

TEST_F(SelfUpdateTest, ReleasesThatAreNotThePublishersAreRemovedAndNeverStarted) {
  struct Case {
    const char* name;
    std::string body;
    bool dropped;  // the connection breaks half-way
    std::string error;
  };
  const std::string good = signed_release(publisher);
  // Unsigned, truncated and error-page bodies share one error and a foreign signer gets another.
  // In these cases the error is also the last log record. A dropped connection fails in transport
  // after the download-start record, with no error record.
  const std::vector<Case> cases = {
      {"unsigned", release_script(mark), false, "文件没有签名"},
      {"other signer", signed_release(stranger), false, "签名者不是本程序的发布者"},
      {"truncated file", good.substr(0, good.size() - 30), false, "文件没有签名"},
      {"error page", "<html>404 Not Found</html>", false, "文件没有签名"},
      {"connection dropped", good, true, ""},
  };
  for (const auto& c : cases) {
    release = c.body;
    drop_release = c.dropped;
    announce("2.3.0");
    LogCapture capture;
    auto outcome = run(check_update(settings()));
    ASSERT_FALSE(outcome.ok()) << c.name;
    auto records = capture.records();
    if (!c.error.empty()) {
      EXPECT_EQ(outcome.error(), c.error) << c.name;
      EXPECT_EQ(records.back(), "[ERROR][app_lib::helpers] 启动新版本失败: " + c.error) << c.name;
    } else {
      EXPECT_EQ(outcome.error().rfind("request or response body error: ", 0), 0u) << outcome.error();
      EXPECT_EQ(records.back(), "[INFO][app_lib::helpers] 开始下载新版本: 2.3.0...") << c.name;
    }
    EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(exit_code, -1) << c.name;
  }
  // Nothing may be left beside the program, whichever way the check failed.
  std::this_thread::sleep_for(200ms);  // a wrongly started script would have left its mark by now
  EXPECT_FALSE(fs::exists(mark));
}

// Whoever controls the manifest can announce any version; only a release that the publisher
// signed for this product as that very version is started.
TEST_F(SelfUpdateTest, ReleasesSignedAsAnotherVersionOrProductAreRefusedAndRemoved) {
  struct Case {
    const char* name;
    std::string signed_version;
    std::string signed_product;
    std::string error;
  };
  // The signed version must equal the announced one exactly, so even a newer signed version is
  // refused. The signed product must be this product.
  const std::vector<Case> cases = {
      {"an older release announced as newer", "2.1.0", "TevrinLudora", "签名的版本与清单不符: 2.1.0"},
      {"this very version announced as newer", "2.2.0", "TevrinLudora", "签名的版本与清单不符: 2.2.0"},
      {"a newer one than announced", "2.4.0", "TevrinLudora", "签名的版本与清单不符: 2.4.0"},
      {"another product of the publisher", "2.3.0", "OtherGame", "发布的产品不符: OtherGame"},
  };
  for (const auto& c : cases) {
    release = signed_release(publisher, c.signed_version, c.signed_product);
    announce("2.3.0");
    LogCapture capture;
    auto outcome = run(check_update(settings()));
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error(), c.error) << c.name;
    EXPECT_EQ(capture.records().back(), "[ERROR][app_lib::helpers] 启动新版本失败: " + c.error) << c.name;
    EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(exit_code, -1) << c.name;
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(mark));
}

// An update server that answers outside 2xx fails the check with the status, whatever its body:
// a release under 404 is not kept even when it is the publisher's.
TEST_F(SelfUpdateTest, AnswersOutside2xxFailTheCheckAndKeepNothing) {
  struct Case {
    const char* name;
    int manifest_status;
    int release_status;
    std::string error;
    std::vector<std::string> requests;
  };
  // A failed manifest stops before the release is requested. A failed release is removed even
  // though its body carries a valid signature.
  const std::vector<Case> cases = {
      {"manifest 500", 500, 200, "获取版本信息失败: HTTP 500", {"/latest.json"}},
      {"manifest 404", 404, 200, "获取版本信息失败: HTTP 404", {"/latest.json"}},
      {"release 404", 200, 404, "下载新版本失败: HTTP 404", {"/latest.json", "/release"}},
      {"release 503", 200, 503, "下载新版本失败: HTTP 503", {"/latest.json", "/release"}},
  };
  for (const auto& c : cases) {
    release = signed_release(publisher);
    announce("2.3.0");
    manifest_status = c.manifest_status;
    release_status = c.release_status;
    {
      // The list is cleared under the mutex because the server thread appends to it.
      std::lock_guard lock(mutex);
      requested.clear();
    }
    auto outcome = run(check_update(settings()));
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error(), c.error) << c.name;
    EXPECT_EQ(requests(), c.requests) << c.name;
    EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(exit_code, -1) << c.name;
  }
  EXPECT_FALSE(fs::exists(mark));
}

TEST_F(SelfUpdateTest, AManifestPastItsSizeLimitFailsTheCheck) {
  const std::string entry = R"({"ludora":{"TevrinLudora":{"version":"2.2.0","url":"x"}}})";
  // The body is padded with spaces to exactly manifest_size_limit bytes and is accepted, since
  // 2.2.0 is not newer. One more byte must fail with the size error.
  manifest = entry + std::string(manifest_size_limit - entry.size(), ' ');
  EXPECT_TRUE(run(check_update(settings())).ok());
  manifest += ' ';
  auto outcome = run(check_update(settings()));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(),
            "request or response body error: body larger than " + std::to_string(manifest_size_limit) + " bytes");
}

// A link planted as the temporary file is never written through: the check fails, the link is
// removed, its target stays as it was.
TEST_F(SelfUpdateTest, APlantedTemporaryLinkIsRemovedNotWrittenThrough) {
  release = signed_release(publisher);
  announce("2.3.0");
  const fs::path victim = dir.path() / "victim";
  write_file(victim, "the user's own file");
  // A link already sitting at the ".part" name makes the exclusive create fail with the system's
  // "File exists" text. The link is then removed and its target is never written.
  fs::create_symlink(victim, program_dir / "TevrinLudora2.3.0.exe.part");
  LogCapture capture;
  auto outcome = run(check_update(settings()));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "File exists");
  EXPECT_EQ(read_file(victim), "the user's own file");
  EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{});
  EXPECT_EQ(exit_code, -1);
  EXPECT_FALSE(fs::exists(mark));
}

// Does something to a file at the moment it is next opened, from another thread, as another
// program with write access to the folder could.
class OnOpen {
 public:
  OnOpen(const fs::path& file, std::function<void()> act) : act_(std::move(act)) {
    fd_ = inotify_init1(IN_CLOEXEC);
    // A failed watch only marks the test failed; the thread still runs and simply never sees an
    // event.
    EXPECT_GE(inotify_add_watch(fd_, file.c_str(), IN_OPEN), 0);
    thread_ = std::thread([this] {
      pollfd watch{fd_, POLLIN, 0};
      while (!stop_) {
        // The 20 ms poll timeout lets the thread notice stop_ soon after the destructor sets it.
        if (poll(&watch, 1, 20) <= 0) continue;
        // The buffer is aligned for inotify_event because read fills it with whole event records.
        alignas(inotify_event) char buffer[4096];
        if (read(fd_, buffer, sizeof buffer) > 0) {
          act_();
          acted_ = true;
        }
        return;
      }
    });
  }
  ~OnOpen() {
    stop_ = true;
    // The thread is joined before its descriptor is closed, so it never polls a closed descriptor.
    thread_.join();
    close(fd_);
  }
  bool acted() const { return acted_; }

 private:
  int fd_ = -1;
  std::function<void()> act_;
  std::atomic<bool> acted_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The release is checked and started through one open file: a file swapped in or cut short
// while the check reads it is never started (and a cut file does not bring the program down).
TEST_F(SelfUpdateTest, AReleaseChangedDuringTheCheckIsRefusedAndRemoved) {
  const fs::path swapped_mark = dir.path() / "swapped-started";
  const fs::path unsigned_file = dir.path() / "unsigned";
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> errors;  // one of these
  };
  // A file swapped in must be detected as replaced. A file cut short may fail in one of three
  // ways, depending on how far the check had read when the cut happened.
  const std::vector<Case> cases = {
      {"swapped for an unsigned program", [&] { fs::rename(unsigned_file, new_exe); }, {"文件在校验时被替换"}},
      {"cut to half its size",
       [&] { fs::resize_file(new_exe, fs::file_size(new_exe) / 2); },
       {"文件在校验时被改动", "文件没有签名", "签名无效"}},
  };
  for (const auto& c : cases) {
    announce("2.3.0");
    // Big enough that the check is still reading when the other side acts.
    write_file(new_exe, signed_release(publisher, "2.3.0", "TevrinLudora", 24 << 20));
    write_file(unsigned_file, release_script(swapped_mark));
    fs::permissions(unsigned_file, fs::perms::owner_all);
    std::optional<Result<UpdateOutcome>> outcome;
    {
      // The watcher's scope ends before the outcome is asserted, so its thread is joined even when
      // the check fails.
      OnOpen other_side(new_exe, c.act);
      outcome = run(check_update(settings()));
      EXPECT_TRUE(other_side.acted()) << c.name;
    }
    ASSERT_FALSE(outcome->ok()) << c.name;
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), outcome->error()), c.errors.end())
        << c.name << ": " << outcome->error();
    EXPECT_EQ(files_in_program_dir(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(exit_code, -1) << c.name;
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_FALSE(fs::exists(swapped_mark));
}

// A present file that passes the check is started without a download: only the manifest is
// requested, and exit(0) is still called.
TEST_F(SelfUpdateTest, PresentReleaseIsNotFetchedAgain) {
  announce("2.3.0");
  write_file(new_exe, signed_release(publisher));
  LogCapture capture;
  auto outcome = run(check_update(settings()));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(capture.records(), (std::vector<std::string>{
                                   "[INFO][app_lib::helpers] 开始版本检查...",
                                   "[INFO][app_lib::helpers] 发现新版本: 2.3.0",
                                   "[INFO][app_lib::helpers] 新版本已存在，跳过下载",
                                   "[INFO][app_lib::helpers] 新版本启动成功",
                               }));
  EXPECT_EQ(requests(), std::vector<std::string>{"/latest.json"});
  EXPECT_EQ(exit_code, 0);

  // A present file that fails the check is removed, so the next start fetches it anew.
  exit_code = -1;
  // The same name now holds an unsigned body. The check must fail, remove it and not exit.
  write_file(new_exe, "partial download");
  outcome = run(check_update(settings()));
  ASSERT_FALSE(outcome.ok());
  EXPECT_FALSE(fs::exists(new_exe));
  EXPECT_EQ(exit_code, -1);
}

TEST_F(SelfUpdateTest, TaskReportsBackendAfterAFailedCheck) {
  AppFixture fixture;
  LogCapture capture;
  const std::string gone = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/latest.json";
  // The shortcut hook fails here too, so both warnings must be recorded in order after the failed
  // check.
  UpdateSettings s = settings(gone);
  s.create_shortcut = [this]() -> Result<void> {
    ++shortcuts;
    return Error{"只读文件系统"};
  };
  auto started = std::chrono::steady_clock::now();
  run(version_check_task(fixture.app, std::move(s)));
  // The task is expected to take at least one second even when the check fails at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(shortcuts, 1);
  EXPECT_EQ(capture.records(), (std::vector<std::string>{
                                   "[INFO][app_lib::helpers] 开始版本检查...",
                                   "[WARN][app_lib] 版本检查未完成: error sending request for url (" + gone + ")",
                                   "[WARN][app_lib] 创建桌面快捷方式失败: 只读文件系统",
                               }));
  // setup is read under setup_mutex. After a failed check the task must mark only the backend task
  // as done.
  std::lock_guard lock(fixture.app.setup_mutex);
  EXPECT_TRUE(fixture.app.setup.backend_task);
  EXPECT_FALSE(fixture.app.setup.frontend_task);
}

// After a successful restart the task creates no shortcut and does not mark the backend task as
// done.
TEST_F(SelfUpdateTest, TaskStopsAfterStartingTheNewRelease) {
  AppFixture fixture;
  release = signed_release(publisher);
  announce("2.3.0");
  run(version_check_task(fixture.app, settings()));
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(shortcuts, 0);
  std::lock_guard lock(fixture.app.setup_mutex);
  EXPECT_FALSE(fixture.app.setup.backend_task);
}

TEST_F(SelfUpdateTest, FailedStartIsLoggedAndNotAnExit) {
  release = signed_release(publisher);
  announce("2.3.0");
  UpdateSettings s = settings();
  // Not a program the system can run, although the publisher signed it.
  write_file(dir.path() / "release.plain", "no interpreter line");
  ASSERT_TRUE(platform::sign_release(publisher.private_pem, dir.path() / "release.plain", dir.path() / "release.signed",
                                     "TevrinLudora", "2.3.0")
                  .ok());
  release = read_file(dir.path() / "release.signed");
  LogCapture capture;
  auto outcome = run(check_update(std::move(s)));
  ASSERT_FALSE(outcome.ok());
  // The start failure is logged with the same text that the outcome returns, and the exit hook is
  // not called.
  EXPECT_EQ(capture.records().back(), "[ERROR][app_lib::helpers] 启动新版本失败: " + outcome.error());
  EXPECT_EQ(exit_code, -1);
}

}  // namespace
}  // namespace ludora::testing
