/*
 * Tests installed_games, which lists one name per ".exe" file found directly inside a folder under
 * "game/"; the name is the folder's name with one leading "A" removed. The same listing is checked
 * wrapped in the answer envelope and through the command that reads the stored game directory.
 * start_procedure, which launches a program path and answers 200 or 411, is also tested.
 */
#include "games/installed_games.h"

#include <cstdlib>

#include "support.h"

namespace ludora::testing {
namespace {

// Ends with a slash because the code under test joins "game" directly onto the stored directory
// text.
std::string root_of(const TempDir& dir) { return dir.path().string() + "/"; }

TEST(InstalledGames, ListsFolderNamesOfExecutablesOneLevelDown) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative to the game directory
    std::vector<std::string> listed;
  };
  // Expected results drawn from these cases: "Tool.EXE" is not listed, so the extension match is
  // case-sensitive. "..exe" counts as an executable but ".exe" alone does not. A folder named
  // "dir.exe" is not a file. Files in sub-folders, and everything under "tool/", are ignored.
  const std::vector<Case> cases = {
      {"extension is case-sensitive", {"game/A123/123.exe", "game/ATool/Tool.EXE"}, {"123"}},
      {"one A removed", {"game/AAx/x.exe"}, {"Ax"}},
      {"folder without A", {"game/Demo/d.exe"}, {"Demo"}},
      {"two executables, listed twice", {"game/B/b.exe", "game/B/c.exe"}, {"B", "B"}},
      {"loose and deep files ignored", {"game/loose.exe", "game/A1/sub/deep.exe", "game/A1/readme.txt"}, {}},
      {"dot-only names and other extensions", {"game/A2/.exe", "game/A2/x.exe.bak", "game/A2/x.part"}, {}},
      {"last dot decides", {"game/A3/..exe"}, {"3"}},
      {"folder named like an executable", {"game/A4/dir.exe/inside.txt"}, {}},
      {"tools are not games", {"tool/T/t.exe"}, {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "game");
    for (const auto& file : c.files) write_file(dir.path() / file, "MZ");
    EXPECT_EQ(installed_games(root_of(dir)), c.listed) << c.name;
  }
}

TEST(InstalledGames, AnswerIsTheSortedEnvelope) {
  TempDir dir;
  // Neither a missing "game" folder nor a "game" that is a plain file is an error; both give an
  // empty list inside the same envelope.
  EXPECT_EQ(recent_games_answer(root_of(dir)), R"({"data":[],"msg":"获取成功","status":200})");
  write_file(dir.path() / "game", "a file, not a folder");
  EXPECT_EQ(recent_games_answer(root_of(dir)), R"({"data":[],"msg":"获取成功","status":200})");
  fs::remove(dir.path() / "game");
  write_file(dir.path() / "game" / "A123" / "123.exe", "MZ");
  EXPECT_EQ(recent_games_answer(root_of(dir)), R"({"data":["123"],"msg":"获取成功","status":200})");
}

TEST(InstalledGames, UnreadableFolderIsPassedOver) {
  TempDir dir;
  write_file(dir.path() / "game" / "A1" / "1.exe", "MZ");
  write_file(dir.path() / "game" / "A2" / "2.exe", "MZ");
  // The permissions are restored before any assertion, so TempDir can still remove the folder when
  // an expectation fails.
  fs::permissions(dir.path() / "game" / "A2", fs::perms::none);
  auto listed = installed_games(root_of(dir));
  fs::permissions(dir.path() / "game" / "A2", fs::perms::owner_all);
  // root reads every folder; others skip the unreadable one.
  EXPECT_TRUE(listed == std::vector<std::string>{"1"} || listed == std::vector<std::string>({"1", "2"}) ||
              listed == std::vector<std::string>({"2", "1"}))
      << listed.size();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "1"), listed.end());
}

TEST(InstalledGames, CommandReadsTheStoredGameDirectory) {
  AppFixture fixture;
  TempDir games;
  fixture.set_game_root(root_of(games));
  write_file(games.path() / "game" / "AAx" / "x.exe", "MZ");
  EXPECT_EQ(get_recent_game(fixture.app), Answer::text(R"({"data":["Ax"],"msg":"获取成功","status":200})"));
}

TEST(StartProcedure, MissingPathAnswers411WithTheSystemText) {
  TempDir dir;
  // The missing file must give status 411, the fixed prefix followed by a non-empty system error
  // text, and an exact member order of msg then status.
  std::string answer = start_procedure_answer(dir.path() / "nothing.exe");
  auto parsed = nlohmann::json::parse(answer);
  EXPECT_EQ(parsed["status"], 411);
  const std::string msg = parsed["msg"];
  const std::string prefix = "启动失败,错误信息: ";
  ASSERT_EQ(msg.rfind(prefix, 0), 0u) << msg;
  EXPECT_GT(msg.size(), prefix.size());
  EXPECT_EQ(answer, R"({"msg":")" + msg + R"(","status":411})");
}

// The started program reports where and how it runs: working directory, an inherited variable,
// its process id and its session id.
TEST(StartProcedure, StartsAnExecutableDetachedInTheLaunchersFolder) {
  AppFixture fixture;
  TempDir dir;
  fs::path report = dir.path() / "report";
  fs::path program = dir.path() / "game" / "A1" / "1.exe";
  // The report is written to a ".tmp" file and then moved into place, so eventually never sees a
  // half-written report.
  write_file(program, "#!/bin/sh\n{ pwd; echo \"$LUDORA_TEST_MARK\"; echo $$; cut -d' ' -f6 /proc/$$/stat; } > '" +
                          report.string() + ".tmp'\nmv '" + report.string() + ".tmp' '" + report.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  setenv("LUDORA_TEST_MARK", "inherited", 1);

  Answer answer = run_command(start_procedure(fixture.app, Args({program.string()})));
  EXPECT_EQ(answer, Answer::text(R"({"msg":"启动成功","status":200})"));
  ASSERT_TRUE(eventually([&] { return fs::exists(report); }));
  std::istringstream lines(read_file(report));
  std::string cwd, mark, pid, session;
  std::getline(lines, cwd);
  std::getline(lines, mark);
  std::getline(lines, pid);
  std::getline(lines, session);
  // The started program inherits the launcher's own working directory, not the folder holding the
  // program.
  EXPECT_EQ(fs::path(cwd), fs::current_path());
  EXPECT_EQ(mark, "inherited");
  // Field 6 of /proc/PID/stat is the session; the launcher's comes after the ")" of its name.
  std::string own = read_file("/proc/self/stat");
  // Skipping two bytes past the last ")" lands on the state field; the process name may itself
  // contain spaces or parentheses.
  std::istringstream fields(own.substr(own.rfind(')') + 2));
  std::string state, parent, group, own_session;
  fields >> state >> parent >> group >> own_session;
  EXPECT_FALSE(session.empty());
  EXPECT_NE(session, own_session) << "the program runs in a session of its own";
}

TEST(StartProcedure, ExecutableThatCannotRunIs411) {
  TempDir dir;
  fs::path program = dir.path() / "broken.exe";
  // The file is owner-executable but starts with neither "#!" nor a binary header. The test
  // expects the start to fail with 411 rather than the file being handed to a shell.
  write_file(program, "neither a script nor a binary");
  fs::permissions(program, fs::perms::owner_all);
  auto parsed = nlohmann::json::parse(start_procedure_answer(program));
  EXPECT_EQ(parsed["status"], 411);
}

}  // namespace
}  // namespace ludora::testing
