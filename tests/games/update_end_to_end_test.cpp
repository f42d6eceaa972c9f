// A whole self-update on this machine with the launcher's start-up code (the update probe):
// the old copy fetches the signed newer release next to itself, starts it and ends with code 0;
// the new copy removes the old one at its start and puts the desktop launcher on itself.
#include <fcntl.h>

#include "platform/process.h"
#include "platform/signature.h"
#include "support.h"

// The parent's environment, which is copied to build the child's.
extern char** environ;

namespace ludora::testing {
namespace {

// Runs program in cwd with the parent's environment, where extras override entries of the same
// name. It returns the exit status, or -1 when the program did not exit normally.
int run_program(const fs::path& program, const fs::path& cwd, const std::vector<std::string>& extra_env,
                const fs::path& output) {
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    bool replaced = false;
    // An entry counts as replaced when it starts with an extra's "NAME=" part.
    for (const auto& extra : extra_env) replaced = replaced || text.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0;
    // XDG_CONFIG_HOME is always dropped, so no outside setting reaches the program alongside the
    // test's own HOME.
    if (!replaced && text.rfind("XDG_CONFIG_HOME=", 0) != 0) env_text.push_back(text);
  }
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  // execve needs a null-terminated array of char pointers. These point into env_text, which lives
  // until the exec.
  for (auto& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};

  pid_t pid = fork();
  if (pid == 0) {
    // Standard output and standard error both go to one file in append mode, so later writes add
    // to it rather than overwrite it.
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // Exit codes 126 and 127 tell a failed chdir apart from a failed exec.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SelfUpdateEndToEnd, NewCopyReplacesTheOldOne) {
  auto self = platform::executable_path();
  ASSERT_TRUE(self.ok());
  // The probe is built beside the test executable. It is copied under the old release name and
  // also signed as release 2.3.0.
  const fs::path probe = self.value().parent_path() / "ludora-update-probe";
  ASSERT_TRUE(fs::exists(probe)) << probe;

  TempDir dir;
  const fs::path work = dir.path() / "work";
  const fs::path old_exe = work / "TevrinLudora.exe";
  const fs::path new_exe = work / "TevrinLudora2.3.0.exe";
  fs::create_directories(work);
  fs::copy_file(probe, old_exe);
  KeyPair publisher = make_key(dir.path(), "publisher");
  // The public key goes into a file because the probe receives it by path through
  // LUDORA_PROBE_PUBLISHER_KEY.
  write_file(dir.path() / "publisher.pub", publisher.public_pem);
  ASSERT_TRUE(
      platform::sign_release(publisher.private_pem, probe, dir.path() / "release", "TevrinLudora", "2.3.0").ok());
  const std::string release = read_file(dir.path() / "release");

  std::atomic<int> manifests{0};
  std::atomic<int> downloads{0};
  LoopbackHttp server([&](const Received& request, Reply& reply) {
    if (request.target == "/ludora/v2/latest.json") {
      // The first start sees the newer release; the new copy, of the same build, sees its own.
      const char* version = manifests++ == 0 ? "2.3.0" : "2.2.0";
      reply.send(200, "application/json",
                 std::string(R"({"ludora":{"TevrinLudora":{"version":")") + version + R"(","url":")" +
                     server.url("/TevrinLudora2.3.0.exe") + R"("}}})");
    } else if (request.target == "/TevrinLudora2.3.0.exe") {
      ++downloads;
      reply.send(200, "application/octet-stream", release);
    } else {
      // Any other path gets an empty 404.
      reply.send(404, "", "");
    }
  });

  const fs::path output = dir.path() / "output.txt";
  const fs::path home = dir.path() / "home";
  // HOME points into the temporary folder, so the desktop launcher checked below is written there.
  int code = run_program(old_exe, work,
                         {"HOME=" + home.string(), "LUDORA_PROBE_MANIFEST_URL=" + server.url("/ludora/v2/latest.json"),
                          "LUDORA_PROBE_PUBLISHER_KEY=" + (dir.path() / "publisher.pub").string(),
                          "LUDORA_PROBE_DIR=" + (dir.path() / "state").string()},
                         output);
  // Code 0 is the old copy's exit after it starts the new one; the new copy keeps running, so its
  // results are awaited below.
  EXPECT_EQ(code, 0);

  // The new copy ends its start-up task with the report line.
  ASSERT_TRUE(eventually([&] { return read_file(output).find("backend reported") != std::string::npos; }, 30s))
      << read_file(output);
  EXPECT_FALSE(fs::exists(old_exe));
  EXPECT_EQ(read_file(new_exe), release);
  EXPECT_NE(read_file(output).find("已删除: " + old_exe.string()), std::string::npos) << read_file(output);
  // There is one manifest fetch by each copy and one download, by the old copy.
  EXPECT_EQ(manifests, 2);
  EXPECT_EQ(downloads, 1);

  const std::string launcher = read_file(home / "Desktop" / "TevrinLudora.desktop");
  EXPECT_NE(launcher.find("Exec=\"" + new_exe.string() + "\"\n"), std::string::npos) << launcher;
  EXPECT_NE(launcher.find("Path=" + work.string() + "\n"), std::string::npos) << launcher;

  // Both processes wrote to the one native log, the old one first.
  std::istringstream log(read_file(dir.path() / "state" / "logs" / "TevrinLudora.log"));
  std::vector<std::string> records;
  for (std::string line; std::getline(log, line);)
    records.push_back(line.substr(line.find('[', line.find('[', 1) + 1)));
  EXPECT_EQ(records, (std::vector<std::string>{
                         "[INFO][app_lib::helpers] 开始版本检查...",
                         "[INFO][app_lib::helpers] 发现新版本: 2.3.0",
                         "[INFO][app_lib::helpers] 开始下载新版本: 2.3.0...",
                         "[INFO][app_lib::helpers] 新版本下载完成",
                         "[INFO][app_lib::helpers] 新版本启动成功",
                         "[INFO][app_lib::helpers] 开始版本检查...",
                         "[INFO][app_lib::helpers] 版本检查完成",
                     }));
}

}  // namespace
}  // namespace ludora::testing
