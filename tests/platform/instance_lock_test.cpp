// The guard of our own that keeps one instance where no session bus can be had.
#include "platform/linux/desktop/instance_lock.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ludora::platform::gtk {
namespace {

using testing::ElementsAre;

std::filesystem::path fresh_folder() {
  std::random_device seed;
  auto path = std::filesystem::temp_directory_path() / ("ludora-lock-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(path);
  return path;
}

TEST(InstanceLock, HandOverKeepsTheWorkingDirectoryAndEveryArgument) {
  const std::vector<Handover> cases = {
      {{}, "/home/u/games"},
      {{"/opt/TevrinLudora.exe", "", "two words", "ünïcode"}, "/tmp/with space"},
      {{"x"}, ""},
  };
  for (const auto& handover : cases) {
    const Handover back = decode_handover(encode_handover(handover));
    EXPECT_EQ(back.cwd, handover.cwd);
    EXPECT_EQ(back.args, handover.args);
  }
}

TEST(InstanceLock, OneHolderAndASecondLaunchReachesIt) {
  const auto folder = fresh_folder();
  InstanceLock first(folder, "tevrin-Ludora");
  ASSERT_EQ(first.acquire().value(), true);
  std::optional<Handover> received;
  ASSERT_TRUE(first.listen([&](Handover h) { received = std::move(h); }).ok());

  InstanceLock second(folder, "tevrin-Ludora");
  ASSERT_EQ(second.acquire().value(), false);
  // Another identifier is another program.
  InstanceLock other(folder, "another-app");
  EXPECT_EQ(other.acquire().value(), true);

  std::thread launch([&] { EXPECT_TRUE(second.hand_over({{"prog", "--flag"}, "/work/dir"}).ok()); });
  for (int i = 0; i < 300 && !received; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  launch.join();
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->cwd, "/work/dir");
  EXPECT_THAT(received->args, ElementsAre("prog", "--flag"));
  std::filesystem::remove_all(folder);
}

TEST(InstanceLock, TheLockEndsWithItsHolderAndAStaleSocketIsReplaced) {
  const auto folder = fresh_folder();
  {
    InstanceLock first(folder, "app");
    ASSERT_EQ(first.acquire().value(), true);
    ASSERT_TRUE(first.listen([](Handover) {}).ok());
  }
  // A socket file left behind by a holder that has gone.
  std::ofstream(folder / "app.sock") << "stale";
  InstanceLock next(folder, "app");
  EXPECT_EQ(next.acquire().value(), true);
  EXPECT_TRUE(next.listen([](Handover) {}).ok());
  std::filesystem::remove_all(folder);
}

TEST(InstanceLock, WithoutARuntimeFolderUsesAPrivateOneAndRefusesAnOpenOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved != nullptr ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  const std::string identifier = "ludora-lock-test-" + std::to_string(getpid());
  auto folder = InstanceLock::default_folder(identifier);
  ASSERT_TRUE(folder.ok()) << folder.error();
  struct stat info {};
  ASSERT_EQ(stat(folder.value().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  chmod(folder.value().c_str(), 0777);
  EXPECT_FALSE(InstanceLock::default_folder(identifier).ok());
  std::filesystem::remove_all(folder.value());
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace ludora::platform::gtk
