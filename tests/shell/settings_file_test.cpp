// The settings file as the start finds it on the real file system: what is refused, what is kept
// aside, and what a save leaves behind.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "core/game_directory.h"
#include "shell/logger.h"
#include "support/app_fixture.h"

namespace ludora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uid_t nobody = 65534;

// What is in a folder: each entry's kind, mode, and content or link text.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string what = std::to_string(info.st_mode) + " ";
    if (S_ISLNK(info.st_mode)) {
      what += "-> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(info.st_mode)) {
      what += test::read_file(entry.path());
    }
    found[fs::relative(entry.path(), dir).string()] = what;
  }
  return found;
}

// In the child of a death test: a user whom the file's mode applies to (root reads everything).
void become_normal_user() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
    std::fputs("cannot become a normal user\n", stderr);
    std::_Exit(3);
  }
}

// Gives the folder and everything in it to the user the child becomes.
void hand_to_normal_user(const fs::path& dir) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::lchown(dir.c_str(), nobody, nobody), 0);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
  }
}

// The start's reading of the game directory, in a process of its own: log records go to the
// standard error stream beside the stop message.
[[noreturn]] void start_in_child(const fs::path& dir, bool as_normal_user) {
  if (as_normal_user) become_normal_user();
  ::alarm(20);  // a start that hangs dies of the alarm instead of passing
  logging::set_page_output(
      [](std::string_view line, int) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); });
  Runtime runtime(1, 1);
  SettingsStores stores(dir);
  App app{.runtime = runtime, .stores = stores, .windows = nullptr, .exit = [](int) {}};
  const std::string root = get_game_root(app, [] {
    return Result<platform::DriveList>(platform::DriveList{"C:\\", {{"C:\\", 1}}});
  });
  std::fprintf(stderr, "root %s\n", root.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

json json_file(const fs::path& path) { return json::parse(test::read_file(path), nullptr, false); }

const json game_path = {{"path", "C:\\TevrinLudora/"}};

TEST(SettingsFileDeathTest, WhatTheStartFindsAtConfigDat) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    std::string name;
    std::function<void(const fs::path& dir)> prepare;
    bool as_normal_user;
    int exit_code;
    // The standard error stream, @ standing for the folder.
    std::string output;
    // Checks the folder afterwards; empty: it must be exactly as it was.
    std::function<void(const fs::path& dir)> check;
  };
  const std::string root_line = "root C:\\\\TevrinLudora/\n$";
  const std::vector<Case> cases = {
      {"a folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "config.dat");
         test::write_file(dir / "config.dat" / "inside", "x");
       },
       false,
       1,
       "^读取配置失败!: @/config.dat: not a regular file\n$",
       {}},
      {"a FIFO",
       [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "config.dat").c_str(), 0600), 0); },
       false,
       1,
       "^读取配置失败!: @/config.dat: not a regular file\n$",
       {}},
      {"a file that cannot be read",
       [](const fs::path& dir) {
         test::write_file(dir / "config.dat", R"({"user":{"token":"kept"}})");
         fs::permissions(dir / "config.dat", fs::perms::none);
         hand_to_normal_user(dir);
       },
       true,
       1,
       "^读取配置失败!: @/config.dat: Permission denied\n$",
       {}},
      {"a link into another folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "real");
         test::write_file(dir / "real" / "settings.json", R"({"user":{"token":"kept"}})");
         fs::create_symlink("real/settings.json", dir / "config.dat");
       },
       false, 0, "^" + root_line,
       [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "config.dat"));
         EXPECT_EQ(fs::read_symlink(dir / "config.dat"), "real/settings.json");
         EXPECT_EQ(json_file(dir / "real" / "settings.json"),
                   json({{"gamePath", game_path}, {"user", {{"token", "kept"}}}}));
         EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1)
             << "no temporary file is left beside the target";
       }},
      {"a second bad file with a backup present",
       [](const fs::path& dir) {
         test::write_file(dir / "config.dat", "second [");
         test::write_file(dir / "config.dat.bak", "first [");
       },
       false, 0, "\\[WARN\\]\\[app_lib::store\\] 配置文件不是 JSON 对象, 已另存为 @/config.dat.bak.1\n" + root_line,
       [](const fs::path& dir) {
         EXPECT_EQ(test::read_file(dir / "config.dat.bak"), "first [");
         EXPECT_EQ(test::read_file(dir / "config.dat.bak.1"), "second [");
         EXPECT_EQ(json_file(dir / "config.dat"), json({{"gamePath", game_path}}));
       }},
      {"a third bad file, and a link where the next backup name is",
       [](const fs::path& dir) {
         test::write_file(dir / "config.dat", "[3]");
         test::write_file(dir / "config.dat.bak", "[1]");
         fs::create_symlink("elsewhere", dir / "config.dat.bak.1");
       },
       false, 0, "已另存为 @/config.dat.bak.2\n" + root_line,
       [](const fs::path& dir) {
         EXPECT_EQ(test::read_file(dir / "config.dat.bak"), "[1]");
         EXPECT_EQ(fs::read_symlink(dir / "config.dat.bak.1"), "elsewhere");
         EXPECT_FALSE(fs::exists(dir / "elsewhere"));
         EXPECT_EQ(test::read_file(dir / "config.dat.bak.2"), "[3]");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    c.prepare(dir.path());
    const auto before = snapshot(dir.path());
    const std::string output = std::regex_replace(c.output, std::regex("@"), dir.path().string());
    EXPECT_EXIT(start_in_child(dir.path(), c.as_normal_user), ::testing::ExitedWithCode(c.exit_code), output);
    if (c.check) {
      c.check(dir.path());
    } else {
      EXPECT_EQ(snapshot(dir.path()), before) << "nothing is touched";
    }
  }
}

TEST(GetGameRoot, EachStoredValueThatIsReplacedIsLogged) {
  std::vector<std::string> lines;
  logging::set_page_output([&lines](std::string_view line, int) { lines.emplace_back(line); });
  {
    test::TestApp t;
    t.stores.open("config.dat").value()->set("gamePath", json{{"path", 5}});
    get_game_root(t.app, [] { return Result<platform::DriveList>(platform::DriveList{"C:\\", {{"C:\\", 1}}}); });
    // A first start finds nothing to replace.
    test::TestApp fresh;
    get_game_root(fresh.app, [] { return Result<platform::DriveList>(platform::DriveList{"C:\\", {{"C:\\", 1}}}); });
  }
  logging::set_page_output({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(
      "[WARN][app_lib::helpers] gamePath 的值 {\"path\":5} 无效, 已替换为 {\"path\":\"C:\\\\TevrinLudora/\"}"))
      << lines[0];
}

}  // namespace
}  // namespace ludora
