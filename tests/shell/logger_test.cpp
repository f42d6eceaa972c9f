/*
 * Tests the shell logger on several fronts. It checks how one record is formatted in the local
 * time zone and how the target's prefix picks the webview file or the native file. It checks that
 * debug and trace records are dropped and that each written record is mirrored to the page output
 * with its level number. It also checks that a file over the size limit is started anew only when
 * it is opened, and that concurrent writers leave whole lines. LoggerTest starts the logger on a
 * temporary folder, and TearDown clears the page output and stops the logger even when a test
 * failed before its own stop.
 */
#include "shell/logger.h"

#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/log.h"
#include "support/app_fixture.h"

namespace ludora {
namespace {

using namespace std::chrono;

// Splits the file's text at newlines; a final newline adds no empty last element, because getline
// fails once the input is used up.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::istringstream in(test::read_file(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the logger on a fresh folder for one test and closes it afterwards.
class LoggerTest : public ::testing::Test {
 protected:
  // An ASSERT inside a void helper only returns from start itself, so a test keeps running after a
  // failed start and fails again on its own checks.
  void start() { ASSERT_TRUE(logging::start_logger(dir.path()).ok()); }
  void TearDown() override {
    logging::set_page_output(nullptr);
    logging::stop_logger();
  }
  std::filesystem::path webview() const { return dir / logging::webview_log_name; }
  std::filesystem::path native() const { return dir / logging::native_log_name; }
  test::TempDir dir;
};

// Sets TZ for its lifetime and then restores the previous value, or unsets TZ if there was none;
// tzset runs both times so local-time conversion sees each change.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// The time point carries 999 ms, yet every expected line shows :07, so seconds are truncated, not
// rounded. CST-8 is the POSIX form of UTC+8, so 01:05 becomes 09:05 the same day; EST5 is UTC−5,
// so it becomes 20:05 on February 2.
TEST(LogLine, FormatInLocalTime) {
  // 2025-02-03 01:05:07 UTC.
  const system_clock::time_point when =
      sys_days{year{2025} / February / 3} + hours(1) + minutes(5) + seconds(7) + milliseconds(999);
  struct Case {
    const char* zone;
    log::Level level;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"CST-8", log::Level::info, "[2025-02-03][09:05:07][INFO][app_lib::helpers] 下载完成"},
      {"UTC0", log::Level::warn, "[2025-02-03][01:05:07][WARN][app_lib::helpers] 下载完成"},
      {"EST5", log::Level::error, "[2025-02-02][20:05:07][ERROR][app_lib::helpers] 下载完成"},
  };
  for (const auto& c : cases) {
    // The TimeZone is built inside the loop, so each case's zone is undone before the next case
    // sets its own.
    TimeZone zone(c.zone);
    EXPECT_EQ(logging::format_line(when, c.level, "app_lib::helpers", "下载完成"), c.expected) << c.zone;
  }
}

// The cases show a byte prefix test on "webview": any text starting with those seven bytes
// matches, including "webviewX" and a multi-byte suffix. A shorter form, a different case or an
// embedded occurrence does not match.
TEST(LogTargets, WebviewPrefixIsExactAndCaseSensitive) {
  struct Case {
    std::string_view target;
    bool webview;
  };
  for (const auto& c : std::vector<Case>{{"webview", true},
                                         {"webview::console", true},
                                         {"webview…", true},
                                         {"webviewX", true},
                                         {"web", false},
                                         {"webvie", false},
                                         {"Webview", false},
                                         {"WEBVIEW", false},
                                         {"", false},
                                         {"app_lib::webview", false}}) {
    EXPECT_EQ(logging::is_webview_log(c.target), c.webview) << c.target;
  }
}

TEST_F(LoggerTest, RecordsGoToTheFileOfTheirTargetAndDebugNowhere) {
  std::vector<std::pair<std::string, int>> page;
  std::mutex page_mutex;
  // The page output is set before the logger starts. The mutex keeps the collected pairs
  // consistent if the callback runs on more than one thread.
  logging::set_page_output([&](std::string_view line, int level) {
    std::lock_guard lock(page_mutex);
    page.emplace_back(std::string(line), level);
  });
  start();
  log::info("webview", "a");
  log::warn("webview…", "b");
  log::error("web", "c");
  log::info("Webview", "d");
  // Debug and trace records reach neither a file nor the page, as the counts of 2, 2 and 4 below
  // show.
  log::write(log::Level::debug, "webview", "dropped");
  log::write(log::Level::trace, "app_lib", "dropped");
  logging::stop_logger();

  // Matches a whole line: bracketed date, time, a level name, a bracketed target, then a space and
  // at least one character of message.
  const std::regex line(R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[(INFO|WARN|ERROR)\]\[[^\]]*\] .)");
  auto web = lines_of(webview());
  auto own = lines_of(native());
  ASSERT_EQ(web.size(), 2u);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_TRUE(web[0].ends_with("][INFO][webview] a")) << web[0];
  EXPECT_TRUE(web[1].ends_with("][WARN][webview…] b")) << web[1];
  EXPECT_TRUE(own[0].ends_with("][ERROR][web] c")) << own[0];
  EXPECT_TRUE(own[1].ends_with("][INFO][Webview] d")) << own[1];
  for (const auto& l : web) EXPECT_TRUE(std::regex_match(l, line)) << l;
  for (const auto& l : own) EXPECT_TRUE(std::regex_match(l, line)) << l;

  // The pages get every written record, formatted as in the files, with its level number.
  ASSERT_EQ(page.size(), 4u);
  // The page receives level numbers 3 for info, 4 for warn and 5 for error, and the same text as
  // the file lines.
  EXPECT_EQ(page[0], std::make_pair(web[0], 3));
  EXPECT_EQ(page[1], std::make_pair(web[1], 4));
  EXPECT_EQ(page[2], std::make_pair(own[0], 5));
  EXPECT_EQ(page[3], std::make_pair(own[1], 3));
}

// A 40'000-byte file is kept and appended to, while a 40'001-byte file is replaced. So the limit
// is 40'000 bytes, and a file of exactly that size counts as within it.
TEST_F(LoggerTest, FileLargerThanTheLimitIsBegunAnewWhenOpened) {
  const std::string kept(40'000, 'k');
  const std::string replaced(40'001, 'r');
  test::write_file(webview(), kept);
  test::write_file(native(), replaced);
  start();
  log::info("webview", "after");
  log::info("app_lib", "after");
  logging::stop_logger();

  const auto web = test::read_file(webview());
  const auto own = test::read_file(native());
  EXPECT_TRUE(web.starts_with(kept));
  // The first new record starts directly after the old bytes, with no separator inserted.
  EXPECT_TRUE(web.substr(kept.size()).starts_with("[")) << web.substr(kept.size());
  EXPECT_TRUE(web.ends_with("[webview] after\n"));
  EXPECT_EQ(own.find("rrrr"), std::string::npos);
  EXPECT_EQ(lines_of(native()).size(), 1u);
  EXPECT_TRUE(own.ends_with("[app_lib] after\n"));
}

// Sixty records of over 1000 bytes carry the file past 40'000 bytes while running, yet all 60
// lines remain.
TEST_F(LoggerTest, NoCheckOfTheSizeWhileRunning) {
  start();
  const std::string big(1000, 'x');
  for (int i = 0; i < 60; ++i) log::info("app_lib", big);
  logging::stop_logger();
  EXPECT_EQ(lines_of(native()).size(), 60u);
}

// Eight threads write 400 records each: even threads to the webview target, odd threads to
// app_lib. Each body has its own letter and a length of 200 + 37·t (200 to 459 bytes), so a torn
// or interleaved line fails the regex or the length check.
TEST_F(LoggerTest, RecordsFromManyThreadsAreWholeLines) {
  start();
  constexpr int threads = 8;
  constexpr int records = 400;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([t] {
      const std::string body(200 + t * 37, static_cast<char>('a' + t));
      for (int i = 0; i < records; ++i) {
        log::info(t % 2 == 0 ? "webview" : "app_lib", std::to_string(t) + ":" + std::to_string(i) + ":" + body);
      }
    });
  }
  for (auto& w : writers) w.join();
  logging::stop_logger();

  const std::regex line(R"(\[[-\d]{10}\]\[[:\d]{8}\]\[INFO\]\[(webview|app_lib)\] (\d):(\d+):([a-h]+))");
  std::map<int, std::set<int>> seen;
  for (const auto& file : {webview(), native()}) {
    for (const auto& l : lines_of(file)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(l, m, line)) << l.substr(0, 80);
      const int t = std::stoi(m[2]);
      EXPECT_EQ(m[4].length(), static_cast<std::size_t>(200 + t * 37));
      EXPECT_EQ(m[1] == "webview", t % 2 == 0);
      // A false from insert means a record appeared twice; the check after the loops then shows
      // none was lost.
      EXPECT_TRUE(seen[t].insert(std::stoi(m[3])).second);
    }
  }
  for (int t = 0; t < threads; ++t) EXPECT_EQ(seen[t].size(), static_cast<std::size_t>(records)) << t;
}

}  // namespace
}  // namespace ludora
