/*
 * Tests how the tray icon file is named after the running process and which leftover icons
 * remove_stale_tray_icons deletes. The folder is filled with files whose names do and don't fit
 * the pattern, plus a symlink and a folder that fit it. The process ids used are of ended
 * children, the parent process and this process. After one cleanup, the only name gone must be the
 * regular file of an ended run, and a link's target outside the folder must survive.
 */
#include "platform/linux/tray_icon_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ludora::platform {
namespace {

namespace fs = std::filesystem;

// The pid of a process that has ended.
pid_t ended_pid() {
  // The child leaves at once with _exit, so the forked copy runs no test teardown or exit
  // handlers.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Once waitpid has reaped the child, the returned id belongs to a process that has ended.
  return child;
}

// A set compares the folder's names regardless of listing order.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(TrayIconFile, NamedByTheProcess) {
  EXPECT_EQ(tray_icon_file("/run/x", "tevrin-Ludora"),
            fs::path("/run/x/tevrin-Ludora-tray-" + std::to_string(::getpid()) + ".png"));
}

TEST(TrayIconFile, OnlyRegularFilesOfEndedRunsAreRemoved) {
  const ludora::testing::TempDir temp;
  const fs::path dir = temp / "run";
  const fs::path outside = temp / "outside";
  fs::create_directories(dir);
  fs::create_directories(outside);
  const std::string dead = std::to_string(ended_pid());
  // The parent process is still running while this test runs.
  const std::string running = std::to_string(::getppid());
  const std::string mine = std::to_string(::getpid());
  auto make = [&dir](const std::string& name) { std::ofstream(dir / name) << "png"; };

  // This is the only name expected to go: a regular file of the exact pattern with an ended pid.
  const std::vector<std::string> removed = {"tevrin-Ludora-tray-" + dead + ".png"};
  const std::vector<std::string> kept = {
      "tevrin-Ludora-tray-" + running + ".png",    // its run goes on
      "tevrin-Ludora-tray-" + mine + ".png",       // this run's own
      "other-app-tray-" + dead + ".png",           // another program's name
      "tevrin-Ludora-tray-" + dead + ".png.keep",  // not the pattern
      "tevrin-Ludora-tray-0" + dead + ".png",      // not how a pid is written
      "tevrin-Ludora-tray-.png",
      "tevrin-Ludora-tray-99999999999999999999.png",
      "tevrin-Ludora-lock",
  };
  for (const auto& name : removed) make(name);
  for (const auto& name : kept) make(name);
  // A link of the pattern stays, and so does what it points to; a folder of the pattern stays.
  std::ofstream(outside / "target.png") << "someone else's";
  // The link and the folder each get their own ended pid, so their names differ from the removed
  // file's.
  const pid_t dead_too = ended_pid();
  fs::create_symlink(outside / "target.png", dir / ("tevrin-Ludora-tray-" + std::to_string(dead_too) + ".png"));
  const pid_t dead_three = ended_pid();
  fs::create_directory(dir / ("tevrin-Ludora-tray-" + std::to_string(dead_three) + ".png"));

  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("tevrin-Ludora-tray-" + std::to_string(dead_too) + ".png");
  expected.insert("tevrin-Ludora-tray-" + std::to_string(dead_three) + ".png");

  // A single call, followed by a check that the folder holds exactly the kept names plus the link
  // and the folder.
  remove_stale_tray_icons(dir, "tevrin-Ludora");
  EXPECT_EQ(names_in(dir), expected);
  EXPECT_TRUE(fs::exists(outside / "target.png"));
}

}  // namespace
}  // namespace ludora::platform
