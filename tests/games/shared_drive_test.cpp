// A drive that every user may write to (mode 1777), as a second user leaves it: a game
// directory made there by someone else, with a planted game and a planted link. The test runs
// itself again inside a private mount namespace (unshare -m), mounts the drive there, and plants
// as another user (setpriv).
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/game_directory.h"
#include "games/download.h"
#include "platform/folder.h"
#include "platform/process.h"
#include "support.h"

namespace ludora::testing {
namespace {

constexpr const char* inside_marker = "LUDORA_IN_PRIVATE_MOUNTS";
constexpr std::uint64_t GB = 1'000'000'000;

DriveEnumerator drives_of(platform::DriveList list) {
  return [list] { return Result<platform::DriveList>(list); };
}

int run_shell(const std::string& command) { return std::system(command.c_str()); }

TEST(SharedDrive, AnotherUsersGameDirectoryIsNeverUsed) {
  if (std::getenv(inside_marker) == nullptr) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace and a second user";
    auto self = platform::executable_path();
    ASSERT_TRUE(self.ok());
    const int code =
        run_shell(std::string("unshare -m --propagation private env ") + inside_marker + "=1 " + self.value().string() +
                  " --gtest_filter=SharedDrive.AnotherUsersGameDirectoryIsNeverUsed");
    ASSERT_TRUE(WIFEXITED(code)) << code;
    EXPECT_EQ(WEXITSTATUS(code), 0);
    return;
  }

  TempDir base;
  const fs::path drive = base.path() / "drive";
  const fs::path home = base.path() / "home";
  fs::create_directories(drive);
  fs::create_directories(home);
  ASSERT_EQ(mount("ludora-shared", drive.c_str(), "tmpfs", 0, "mode=1777"), 0) << std::strerror(errno);
  const fs::path planted_root = drive / "TevrinLudora";
  const fs::path victim = home / ".profile";
  write_file(victim, "the user's own file");
  // The other user: a game directory with a game in it, a link waiting where a tool download
  // puts its temporary file.
  ASSERT_EQ(
      run_shell("setpriv --reuid=4242 --regid=4242 --clear-groups sh -c '"
                "mkdir -p " +
                (planted_root / "game" / "Aplanted").string() + " " + (planted_root / "tool" / "pack").string() +
                " && echo planted > " + (planted_root / "game" / "Aplanted" / "planted.exe").string() + " && ln -s " +
                victim.string() + " " + (planted_root / "tool" / "pack" / "pack.exe.part").string() + "'"),
      0);

  const std::string own_home = home.string() + "/";
  const std::string shared = drive.string() + "/";
  struct Case {
    const char* name;
    platform::DriveList drives;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the shared drive has the most bytes",
       {own_home, {{own_home, 1 * GB}, {shared, 100 * GB}}},
       own_home + "TevrinLudora/"},
      {"the next drive is taken",
       {own_home, {{own_home, 1 * GB}, {shared, 100 * GB}, {own_home + "d/", 2 * GB}}},
       own_home + "d/TevrinLudora/"},
  };
  for (const auto& c : cases) {
    AppFixture fixture;
    EXPECT_EQ(get_game_root(fixture.app, drives_of(c.drives)), c.expected) << c.name;
  }
  // The user's own folder that anybody may write to is passed over as well; a missing one on the
  // shared drive is taken (the user makes it).
  fs::create_directories(drive / "open" / "TevrinLudora");
  fs::permissions(drive / "open" / "TevrinLudora", fs::perms::all);
  EXPECT_EQ(default_game_root({own_home, {{own_home, 1}, {shared + "open/", 5}}}, platform::is_own_or_missing_folder),
            own_home + "TevrinLudora/");
  EXPECT_EQ(default_game_root({own_home, {{own_home, 1}, {shared + "free/", 5}}}, platform::is_own_or_missing_folder),
            shared + "free/TevrinLudora/");

  // Even a stored choice of that directory finds nothing there and writes nothing through it.
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(nginx.www() / "pack.exe", "the tool");
  for (const auto& [file, model] : {std::pair{"planted.exe", "1"}, std::pair{"pack.exe", "2"}}) {
    auto channel = std::make_shared<RecordingChannel>();
    run(run_download(test_runtime(),
                     DownloadRequest{planted_root.string() + "/", nginx.url("/pack.exe"), file, model, channel}));
    EXPECT_EQ(channel->messages(),
              std::vector<std::string>{download_error_event("创建下载目录失败: " + planted_root.string() +
                                                            "/: 不属于当前用户或可被他人写入")})
        << file;
  }
  EXPECT_EQ(nginx.requests(), 0u);
  EXPECT_EQ(read_file(victim), "the user's own file");
  EXPECT_EQ(umount(drive.c_str()), 0);
}

}  // namespace
}  // namespace ludora::testing
