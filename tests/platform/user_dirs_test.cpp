/*
 * Tests user_dirs, which resolves the data, keys, logs, webview and runtime folders from the XDG
 * variables or from HOME. It also checks that a runtime fallback in the temporary folder is passed
 * over unless it is private, in favour of one inside the data folder. Further tests cover the
 * executable path, the working directory, set_environment, and write_file_atomically replacing a
 * file whole. Each test sets its variables through an Environment object and works in its own
 * temporary folder.
 */
#include "platform/user_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/process.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace ludora::platform {
namespace {

using ludora::testing::Environment;

// With both variables absolute, every data folder sits under data/<program folder>. The runtime
// folder sits under run and ends up owner-only.
TEST(UserDirs, FromTheXdgVariables) {
  const ludora::testing::TempDir base_dir;
  const auto& base = base_dir.path();
  // The session runtime folder is made owner-only before user_dirs sees it.
  std::filesystem::create_directory(base / "run");
  std::filesystem::permissions(base / "run", std::filesystem::perms::owner_all);
  Environment env;
  env.set("XDG_DATA_HOME", (base / "data").c_str());
  env.set("XDG_RUNTIME_DIR", (base / "run").c_str());
  auto dirs = user_dirs();
  ASSERT_TRUE(dirs.ok()) << dirs.error();
  EXPECT_EQ(dirs.value().data, base / "data" / "tevrin-Ludora");
  EXPECT_EQ(dirs.value().keys, base / "data" / "tevrin-Ludora" / "keys");
  EXPECT_EQ(dirs.value().logs, base / "data" / "tevrin-Ludora" / "logs");
  EXPECT_EQ(dirs.value().webview, base / "data" / "tevrin-Ludora" / "webview");
  EXPECT_EQ(dirs.value().runtime, base / "run" / "tevrin-Ludora");
  struct stat info {};
  ASSERT_EQ(::stat(dirs.value().runtime.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// XDG_DATA_HOME is unset and the relative runtime path must be ignored. Data then falls to
// HOME/.local/share, and runtime to a folder named with the user's id.
TEST(UserDirs, DefaultsUnderTheHomeFolder) {
  const ludora::testing::TempDir home_dir;
  const auto& home = home_dir.path();
  Environment env;
  env.set("HOME", home.c_str());
  env.set("XDG_DATA_HOME", nullptr);
  env.set("XDG_RUNTIME_DIR", "relative/ignored");
  env.set("TMPDIR", home.c_str());
  auto dirs = user_dirs();
  ASSERT_TRUE(dirs.ok()) << dirs.error();
  EXPECT_EQ(dirs.value().data, home / ".local" / "share" / "tevrin-Ludora");
  // Without a runtime folder of the session, a private one of this user.
  const auto runtime = dirs.value().runtime;
  EXPECT_NE(runtime.string().find("tevrin-Ludora-" + std::to_string(::getuid())), std::string::npos) << runtime;
  struct stat info {};
  // lstat rather than stat, so a symlink standing in for the folder would fail the S_ISDIR check.
  ASSERT_EQ(::lstat(runtime.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A fallback folder in the temporary folder that others can reach, or that another user made
// first, is never used: a private one inside the user's own data folder is.
TEST(UserDirs, RuntimeFallbackThatIsNotPrivateIsPassedOver) {
  struct Case {
    const char* name;
    uid_t owner;
    std::filesystem::perms mode;
  };
  // Adding 4242 to the user's id gives an owner other than the current user.
  const std::vector<Case> cases = {
      {"open to everyone", ::getuid(), std::filesystem::perms::all},
      {"readable by the group", ::getuid(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read},
      {"another user's", ::getuid() + 4242, std::filesystem::perms::owner_all},
  };
  for (const auto& c : cases) {
    if (c.owner != ::getuid() && ::geteuid() != 0) continue;  // only root can give a folder away
    const ludora::testing::TempDir tmp_dir;
    const auto& tmp = tmp_dir.path();
    Environment env;
    env.set("TMPDIR", tmp.c_str());
    env.set("XDG_RUNTIME_DIR", nullptr);
    env.set("XDG_DATA_HOME", (tmp / "data").c_str());
    // The folder is planted under the fallback name user_dirs would pick in TMPDIR, before
    // user_dirs runs.
    const auto planted = tmp / ("tevrin-Ludora-" + std::to_string(::getuid()));
    std::filesystem::create_directory(planted);
    std::filesystem::permissions(planted, c.mode);
    // A group of -1 leaves the folder's group unchanged, so only its owner moves.
    ASSERT_EQ(::chown(planted.c_str(), c.owner, static_cast<gid_t>(-1)), 0) << c.name;
    auto dirs = user_dirs();
    ASSERT_TRUE(dirs.ok()) << c.name << ": " << dirs.error();
    // In every case the runtime folder falls back to "runtime" inside the program's data folder.
    EXPECT_EQ(dirs.value().runtime, tmp / "data" / "tevrin-Ludora" / "runtime") << c.name;
    struct stat info {};
    ASSERT_EQ(::lstat(dirs.value().runtime.c_str(), &info), 0) << c.name;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.name;
    EXPECT_EQ(info.st_uid, ::getuid()) << c.name;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
    // The planted folder is left as it was.
    ASSERT_EQ(::lstat(planted.c_str(), &info), 0);
    // The planted folder's owner is unchanged, so it was neither taken over nor reused.
    EXPECT_EQ(info.st_uid, c.owner) << c.name;
  }
}

TEST(Process, ExecutableAndWorkingDirectory) {
  auto exe = executable_path();
  ASSERT_TRUE(exe.ok()) << exe.error();
  // The test binary's name, and the same file as /proc/self/exe.
  EXPECT_EQ(exe.value().filename(), "test_platform");
  EXPECT_TRUE(std::filesystem::equivalent(exe.value(), "/proc/self/exe"));
  auto cwd = current_directory();
  ASSERT_TRUE(cwd.ok());
  EXPECT_EQ(cwd.value(), std::filesystem::current_path());

  // A value containing '=' must be stored whole.
  ASSERT_TRUE(set_environment("LUDORA_TEST_VARIABLE", "libpng=error").ok());
  EXPECT_STREQ(std::getenv("LUDORA_TEST_VARIABLE"), "libpng=error");
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  const ludora::testing::TempDir dir_dir;
  const auto& dir = dir_dir.path();
  const auto file = dir / "config.dat";
  // A longer first write followed by a shorter one shows that the second leaves no tail of the
  // first.
  ASSERT_TRUE(write_file_atomically(file, "first, and longer than the second").ok());
  ASSERT_TRUE(write_file_atomically(file, "second").ok());
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "second");
  // The folder holds only the target afterwards, so no temporary file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  // Writing into a folder that does not exist fails instead of creating it.
  EXPECT_FALSE(write_file_atomically(dir / "missing" / "config.dat", "x").ok());
}

}  // namespace
}  // namespace ludora::platform
