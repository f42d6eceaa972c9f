/*
 * Tests cleanup_old_versions, which deletes leftover copies of the program's executable from the
 * working directory and prints each outcome. Cleanup makes a temporary folder holding a file at
 * the executable's path. It returns settings whose hooks record what happens: remove can refuse a
 * path a set number of times before deleting it, pause only records durations, and out collects
 * the printed lines. The tests fix which names count as copies, that the running executable is
 * spared under another spelling of its path, the retry schedule, and the printed lines for each
 * outcome.
 */
#include "shell/old_copies.h"

#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/app_fixture.h"

namespace ludora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A working directory with the running executable and the effects of a cleanup recorded.
struct Cleanup {
  test::TempDir dir;
  fs::path exe = dir / "TevrinLudora.exe";
  std::ostringstream out;
  std::vector<std::chrono::milliseconds> pauses;
  // Each refused attempt lowers the count by one; once it reaches zero, the next attempt deletes
  // the file through remove_file.
  std::map<fs::path, int> refusals;  // how many deletions of a path fail before one succeeds

  Cleanup() { test::write_file(exe, "running"); }
  void file(std::string_view name) { test::write_file(dir / name, "old"); }
  OldCopyCleanup settings() {
    OldCopyCleanup c;
    c.working_dir = dir.path();
    c.executable = exe;
    c.remove = [this](const fs::path& path) -> std::error_code {
      if (auto it = refusals.find(path); it != refusals.end() && it->second > 0) {
        --it->second;
        return std::make_error_code(std::errc::device_or_resource_busy);
      }
      return remove_file(path);
    };
    c.pause = [this](std::chrono::milliseconds d) { pauses.push_back(d); };
    c.out = &out;
    return c;
  }
  std::set<std::string> left() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    return names;
  }
};

// The kept names give the rule. A copy must be a regular file whose name contains the product name
// in exactly this case and ends in lower-case ".exe", and it must not be the running executable.
// "old-…-copy.exe" shows the product name may sit anywhere in the name.
TEST(OldCopies, OnlyLowerCaseExeFilesNamingTheProductAreRemoved) {
  Cleanup c;
  const std::vector<std::string> kept = {
      "TevrinLudora.exe",  // the running program
      "TevrinLudora.EXE",
      "TevrinLudora_2.1.0.Exe",
      "tevrinludora_2.1.0.exe",
      "TEVRINLUDORA.exe",
      "TevrinLudora.exe.old",
      "TevrinLudora_2.1.0.exe.part",
      "Other.exe",
      "TevrinLudora",
      "TevrinLudora.txt",
      "TevrinLudora_dir.exe",  // a folder
  };
  for (const auto& name : kept) {
    if (name == "TevrinLudora_dir.exe")
      fs::create_directory(c.dir / name);
    else if (name != "TevrinLudora.exe")
      c.file(name);
  }
  c.file("TevrinLudora_2.1.0.exe");
  c.file("old-TevrinLudora-copy.exe");
  cleanup_old_versions(c.settings());

  EXPECT_EQ(c.left(), std::set<std::string>(kept.begin(), kept.end()));
  EXPECT_TRUE(c.pauses.empty());
  // Both removals are printed, in listing order.
  const auto printed = c.out.str();
  EXPECT_NE(printed.find("已删除: " + (c.dir / "TevrinLudora_2.1.0.exe").string() + "\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("已删除: " + (c.dir / "old-TevrinLudora-copy.exe").string() + "\n"), std::string::npos)
      << printed;
  // Exactly two newlines: one line per removal and nothing else.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
}

TEST(OldCopies, NothingPrintedAndNoPauseWithoutCandidates) {
  Cleanup c;
  c.file("readme.txt");
  c.file("TevrinLudora.EXE");
  cleanup_old_versions(c.settings());
  EXPECT_EQ(c.out.str(), "");
  EXPECT_TRUE(c.pauses.empty());
}

// The folder is reached through a symlink, so its listing spells the executable's path
// differently. The file is still kept, so recognising the running executable does not rest on the
// path text alone.
TEST(OldCopies, TheRunningExecutableUnderAnotherSpellingOfItsPathIsKept) {
  Cleanup c;
  test::TempDir links;
  fs::create_directory_symlink(c.dir.path(), links / "work");
  auto settings = c.settings();
  settings.working_dir = links / "work";
  cleanup_old_versions(settings);
  EXPECT_TRUE(fs::exists(c.exe));
  EXPECT_EQ(c.out.str(), "");
}

// Only the working directory is scanned: the copy beside the executable stays, while the copy in
// the other folder is deleted.
TEST(OldCopies, CopiesBesideTheExecutableAreNotLookedForInAnotherWorkingDirectory) {
  Cleanup c;
  c.file("TevrinLudora_2.0.0.exe");
  test::TempDir elsewhere;
  test::write_file(elsewhere / "TevrinLudora_1.0.0.exe", "old");
  auto settings = c.settings();
  settings.working_dir = elsewhere.path();
  cleanup_old_versions(settings);
  EXPECT_TRUE(fs::exists(c.dir / "TevrinLudora_2.0.0.exe"));
  EXPECT_FALSE(fs::exists(elsewhere / "TevrinLudora_1.0.0.exe"));
}

// Each failed pass prints one failure line, and 500 ms pauses come between passes, with at most
// five passes and four pauses. One refusal gives fail, pause, success. Four refusals succeed in
// the fifth pass. Five or fifty refusals give five failures, four pauses and a file left in place.
// The second file goes in the first pass and is printed once, so a deleted path is not tried
// again.
TEST(OldCopies, FailedDeletionsAreRetriedAfterAPause) {
  struct Case {
    int refusals;
    std::size_t expected_failure_lines;
    std::size_t expected_pauses;
    bool removed;
  };
  for (const auto& k : std::vector<Case>{{1, 1, 1, true}, {4, 4, 4, true}, {5, 5, 4, false}, {50, 5, 4, false}}) {
    Cleanup c;
    c.file("TevrinLudora_1.exe");
    c.file("TevrinLudora_2.exe");
    const auto locked = c.dir / "TevrinLudora_1.exe";
    c.refusals[locked] = k.refusals;
    cleanup_old_versions(c.settings());

    std::istringstream lines(c.out.str());
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    const std::string failure =
        "删除 " + locked.string() + " 失败: " + std::make_error_code(std::errc::device_or_resource_busy).message();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), failure), static_cast<long>(k.expected_failure_lines))
        << c.out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "已删除: " + (c.dir / "TevrinLudora_2.exe").string()), 1);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "已删除: " + locked.string()), k.removed ? 1 : 0);
    // The line count is the failures, plus one for the second file, plus one more when the locked
    // file is finally deleted.
    EXPECT_EQ(printed.size(), k.expected_failure_lines + (k.removed ? 2 : 1));
    EXPECT_EQ(c.pauses, std::vector<std::chrono::milliseconds>(k.expected_pauses, 500ms));
    if (k.removed) {
      EXPECT_EQ(printed.back(), "已删除: " + locked.string()) << "the success comes in the last pass";
    }
    EXPECT_EQ(fs::exists(locked), !k.removed);
    EXPECT_FALSE(fs::exists(c.dir / "TevrinLudora_2.exe"));
  }
}

// With sleep_for as the pause hook, one retry takes at least 500 ms of steady-clock time.
TEST(OldCopies, TheRealPauseHappensBetweenPasses) {
  Cleanup c;
  c.file("TevrinLudora_1.exe");
  c.refusals[c.dir / "TevrinLudora_1.exe"] = 1;
  auto settings = c.settings();
  settings.pause = sleep_for;
  const auto start = std::chrono::steady_clock::now();
  cleanup_old_versions(settings);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_FALSE(fs::exists(c.dir / "TevrinLudora_1.exe"));
}

// When the executable path is an Error, only its message is printed after the prefix, and no file
// is deleted.
TEST(OldCopies, NoExecutablePathIsPrintedAndNothingRemoved) {
  Cleanup c;
  c.file("TevrinLudora_1.exe");
  auto settings = c.settings();
  settings.executable = Error{"No such file or directory"};
  cleanup_old_versions(settings);
  EXPECT_EQ(c.out.str(), "获取自身路径失败: No such file or directory\n");
  EXPECT_TRUE(fs::exists(c.dir / "TevrinLudora_1.exe"));
}

// A working directory that cannot be listed produces no output at all.
TEST(OldCopies, UnlistableWorkingDirectoryIsPassedOverSilently) {
  Cleanup c;
  auto settings = c.settings();
  settings.working_dir = c.dir / "missing";
  cleanup_old_versions(settings);
  EXPECT_EQ(c.out.str(), "");
}

}  // namespace
}  // namespace ludora
