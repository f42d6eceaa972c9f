// The game-file commands as the page reaches them: through the dispatcher, by their names, with
// their argument keys.
#include <algorithm>
#include <condition_variable>

#include "games/download.h"
#include "games/support.h"
#include "shell/command_dispatcher.h"

namespace ludora::testing {
namespace {

// Collects the answer of one call.
class AnswerBox {
 public:
  // The responder captures this, so the box must outlive every call that can still answer.
  std::function<void(Answer)> responder() {
    return [this](Answer answer) {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
      ready_.notify_all();
    };
  }
  std::vector<Answer> wait() {
    std::unique_lock lock(mutex_);
    // Waits at most 15 seconds for the first answer and returns whatever has arrived, which is
    // empty on timeout.
    ready_.wait_for(lock, 15s, [this] { return !answers_.empty(); });
    return answers_;
  }
  // Returns without waiting. It is used to show that an answer arrived before the dispatcher
  // returned.
  std::vector<Answer> now() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Answer> answers_;
};

// on_main is true for rows with a MainHandler, which answer synchronously, and false for rows run
// as tasks.
TEST(GameCommandRows, ArgumentKeysAndHowTheyRun) {
  struct Row {
    std::string_view name;
    std::vector<std::string_view> keys;
    bool on_main;
  };
  const std::vector<Row> rows = {{"download", {"url", "file", "model", "onEvent"}, false},
                                 {"start_procedure", {"path"}, false},
                                 {"get_recent_game", {}, true}};
  for (const auto& row : rows) {
    const CommandSpec* spec = find_command(row.name);
    ASSERT_NE(spec, nullptr) << row.name;
    std::vector<std::string_view> keys;
    for (const auto& arg : spec->args) keys.push_back(arg.key);
    EXPECT_EQ(keys, row.keys) << row.name;
    EXPECT_EQ(std::holds_alternative<MainHandler>(spec->handler), row.on_main) << row.name;
  }
  // onEvent, the fourth key, is the one that needs the channel resolver.
  EXPECT_EQ(find_command("download")->args[3].type, ArgType::channel);
}

TEST(GameCommandRows, ThroughTheDispatcher) {
  AppFixture fixture;
  TempDir games;
  // The root keeps a trailing "/", and the expected save path below is built by appending to it.
  const std::string root = games.path().string() + "/";
  fixture.set_game_root(root);
  // The file placed under game/A5 is what the listing below reports as "5".
  write_file(games.path() / "game" / "A5" / "5.exe", "MZ");
  auto channel = std::make_shared<RecordingChannel>();
  auto resolver = [&](const nlohmann::json& value) -> std::variant<std::shared_ptr<Channel>, std::string> {
    if (value == "__CHANNEL__:1") return channel;
    return std::string("not a channel");
  };

  // The listing answers before the dispatcher returns.
  AnswerBox listing;
  ASSERT_TRUE(command_dispatcher(
      fixture.app, Invocation{"get_recent_game", nlohmann::json::object(), resolver, listing.responder()}));
  // now() is used instead of wait(), so the listing must already be answered when the dispatcher
  // returns.
  EXPECT_EQ(listing.now(), std::vector<Answer>{Answer::text(R"({"data":["5"],"msg":"获取成功","status":200})")});

  AnswerBox downloaded;
  nlohmann::json args = {
      {"url", "http://127.0.0.1:9/5.exe"}, {"file", "5.exe"}, {"model", "1"}, {"onEvent", "__CHANNEL__:1"}};
  ASSERT_TRUE(command_dispatcher(fixture.app, Invocation{"download", args, resolver, downloaded.responder()}));
  // The call itself answers null, and the result of the download is reported only through the
  // channel.
  EXPECT_EQ(downloaded.wait(), std::vector<Answer>{Answer::null()});
  EXPECT_EQ(
      channel->messages(),
      std::vector<std::string>{R"({"event":"downloadFinished","data":{"downloadId":1,"totalMb":0.0,"savePath":")" +
                               root + R"(game/A5/5.exe"}})"});

  AnswerBox refused;
  // Without onEvent the call is rejected before any work, so the channel still holds its single
  // message.
  args.erase("onEvent");
  ASSERT_TRUE(command_dispatcher(fixture.app, Invocation{"download", args, resolver, refused.responder()}));
  EXPECT_EQ(refused.wait(), std::vector<Answer>{Answer::reject("command download missing required key onEvent")});
  EXPECT_EQ(channel->messages().size(), 1u);

  AnswerBox started;
  // A program path that does not exist is answered as text with status 411, not as a rejection.
  ASSERT_TRUE(command_dispatcher(fixture.app, Invocation{"start_procedure", nlohmann::json{{"path", root + "none.exe"}},
                                                         resolver, started.responder()}));
  auto answers = started.wait();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0].kind(), Answer::Kind::text);
  EXPECT_EQ(nlohmann::json::parse(answers[0].value())["status"], 411);
}

// Names whose save folder would not be a folder inside game/ or tool/, and names the system
// would cut short at a NUL, are refused before anything is requested or created.
TEST(GameCommandRows, DownloadRefusesNamesThatLeaveTheirFolder) {
  // Counts requests to the loopback server; no refused name may reach it.
  std::atomic<int> requests = 0;
  LoopbackHttp server([&](const Received&, Reply& reply) {
    ++requests;
    reply.send(200, "application/octet-stream", "MZ");
  });
  AppFixture fixture;
  TempDir games;
  const fs::path root = games.path() / "root";
  fs::create_directories(root / "game");
  fs::create_directories(root / "tool");
  fixture.set_game_root(root.string() + "/");

  // The resolver hands a fresh channel to any value, so onEvent 1 resolves. Each call answers
  // null, and the helper returns the events that were sent.
  auto download = [&](const std::string& file, const std::string& model) {
    auto channel = std::make_shared<RecordingChannel>();
    auto resolver = [channel](const nlohmann::json&) -> std::variant<std::shared_ptr<Channel>, std::string> {
      return channel;
    };
    AnswerBox answer;
    nlohmann::json args = {{"url", server.url("/f")}, {"file", file}, {"model", model}, {"onEvent", 1}};
    EXPECT_TRUE(command_dispatcher(fixture.app, Invocation{"download", args, resolver, answer.responder()}));
    EXPECT_EQ(answer.wait(), std::vector<Answer>{Answer::null()}) << file;
    return channel->messages();
  };

  const std::vector<std::pair<std::string, std::string>> refused = {
      // Tool folder stems "..", "." and "".
      {"A..", "2"},
      {"...exe", "2"},
      {"A...exe", "2"},
      {".exe...exe", "2"},
      {"A.exe..", "2"},
      {"A.exe.", "2"},
      {"A", "2"},
      {".exe", "2"},
      {"A.exe", "2"},
      // Empty names, names with NUL or control characters, names naming folders.
      {"", "1"},
      {"", "2"},
      {std::string("a\0b.exe", 7), "1"},
      {std::string("\0", 1), "2"},
      {"a\nb.exe", "2"},
      {"\x1b[1m.exe", "1"},
      {"x\x7f.exe", "1"},
      {"..", "1"},
      {"../x.exe", "2"},
      {"..\\x.exe", "1"},
  };
  for (const auto& [file, model] : refused) {
    // Each refused name yields exactly one error event, with the name appended to the fixed
    // prefix.
    EXPECT_EQ(download(file, model), std::vector<std::string>{download_error_event("文件名无效: " + file)})
        << nlohmann::json(file) << " model " << model;
  }
  EXPECT_EQ(requests, 0);
  std::vector<fs::path> created;
  for (const auto& entry : fs::recursive_directory_iterator(games.path())) created.push_back(entry.path());
  std::sort(created.begin(), created.end());
  // Nothing beyond the three folders made up front was created.
  EXPECT_EQ(created, (std::vector<fs::path>{root, root / "game", root / "tool"}));

  // The same server and folders take names whose folders stay inside: a game's folder always
  // begins with "A".
  const std::vector<std::pair<std::string, fs::path>> accepted = {{"A..", root / "game" / "A.." / "A.."},
                                                                  {".exe", root / "game" / "A" / ".exe"},
                                                                  {"ok.exe", root / "tool" / "ok" / "ok.exe"}};
  for (const auto& [file, path] : accepted) {
    // Model "1" is used when the expected path lies under game/, and "2" when it lies under tool/.
    const std::string model = path.parent_path().parent_path() == root / "game" ? "1" : "2";
    auto events = download(file, model);
    ASSERT_FALSE(events.empty()) << file;
    EXPECT_EQ(events.back(), download_finished_event(0.0, path.string())) << file;
    EXPECT_EQ(read_file(path), "MZ") << file;
  }
  // One request for each accepted name.
  EXPECT_EQ(requests, 3);
}

// A path holding NUL would start the program named by its first part; control characters
// are no part of a path that a download saved.
TEST(GameCommandRows, StartProcedureRefusesPathsWithNulOrControlCharacters) {
  AppFixture fixture;
  TempDir dir;
  const fs::path marks = dir.path() / "marks";
  const fs::path program = dir.path() / "mark.exe";
  // The script appends to marks, which is the only sign that the program actually ran.
  write_file(program, "#!/bin/sh\necho started >> '" + marks.string() + "'\n");
  // Gives the owner execute permission so the script can be started.
  fs::permissions(program, fs::perms::owner_all);

  auto start = [&](const std::string& path) {
    AnswerBox answer;
    EXPECT_TRUE(command_dispatcher(
        fixture.app, Invocation{"start_procedure", nlohmann::json{{"path", path}}, nullptr, answer.responder()}));
    auto answers = answer.wait();
    // Any count other than one becomes a rejection, which can never equal the expected answer.
    return answers.size() == 1 ? answers[0] : Answer::reject("no single answer");
  };
  const Answer refused =
      Answer::text(R"({"msg":"启动失败,错误信息: the path holds a NUL or control character","status":411})");
  // The first path is 23 bytes: /bin/true, a NUL, /nonexistent and the literal's closing NUL.
  // Every path here contains a NUL or control character and must be refused without starting
  // anything.
  for (const std::string& path : {std::string("/bin/true\0/nonexistent", 23), program.string() + std::string("\0x", 2),
                                  program.string() + "\n", program.string() + "\t", "\x01" + program.string()}) {
    EXPECT_EQ(start(path), refused) << nlohmann::json(path);
  }
  // The program before the NUL does start by its own path.
  EXPECT_EQ(start(program.string()), Answer::text(R"({"msg":"启动成功","status":200})"));
  // The mark is polled because the program can still be running after the call has answered.
  EXPECT_TRUE(eventually([&] { return fs::exists(marks); }));
}

}  // namespace
}  // namespace ludora::testing
