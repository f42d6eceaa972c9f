// The game-file commands as the page reaches them: through the dispatcher, at their places in
// the table, with their argument keys.
#include <condition_variable>

#include "shell/command_dispatcher.h"
#include "support.h"

namespace ludora::testing {
namespace {

// Collects the answer of one call.
class AnswerBox {
 public:
  std::function<void(Answer)> responder() {
    // May be called from any thread. Each answer is appended under the lock and any waiter is
    // woken.
    return [this](Answer answer) {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
      ready_.notify_all();
    };
  }
  // Blocks until at least one answer arrives or 15 seconds pass. On timeout it returns an empty
  // vector, so the test's comparison fails instead of hanging.
  std::vector<Answer> wait() {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, 15s, [this] { return !answers_.empty(); });
    return answers_;
  }
  // Returns the answers collected so far without waiting. It is used where the answer must already
  // be there when the dispatcher returns.
  std::vector<Answer> now() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Answer> answers_;
};

TEST(GameCommandRows, PlacesAndArgumentKeys) {
  auto table = command_table();
  // The table holds 39 commands, and the three game-file commands are expected to be the last
  // ones, at indexes 36 to 38.
  ASSERT_EQ(table.size(), 39u);
  const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> rows = {
      {"download", {"url", "file", "model", "onEvent"}}, {"start_procedure", {"path"}}, {"get_recent_game", {}}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CommandSpec& spec = table[36 + i];
    EXPECT_EQ(spec.name, rows[i].first);
    std::vector<std::string_view> keys;
    for (const auto& arg : spec.args) keys.push_back(arg.key);
    EXPECT_EQ(keys, rows[i].second) << spec.name;
  }
  // The fourth key of download, onEvent, must be resolved as a channel rather than read as plain
  // data.
  EXPECT_EQ(table[36].args[3].type, ArgType::channel);
  EXPECT_TRUE(std::holds_alternative<MainHandler>(table[38].handler));
  EXPECT_TRUE(std::holds_alternative<TaskHandler>(table[36].handler));
  EXPECT_TRUE(std::holds_alternative<TaskHandler>(table[37].handler));
}

TEST(GameCommandRows, ThroughTheDispatcher) {
  AppFixture fixture;
  TempDir games;
  const std::string root = games.path().string() + "/";
  fixture.set_game_root(root);
  write_file(games.path() / "game" / "A5" / "5.exe", "MZ");
  auto channel = std::make_shared<RecordingChannel>();
  // Only the exact string "__CHANNEL__:1" resolves to the recording channel. Any other value is
  // refused with an error string.
  auto resolver = [&](const nlohmann::json& value) -> std::variant<std::shared_ptr<Channel>, std::string> {
    if (value == "__CHANNEL__:1") return channel;
    return std::string("not a channel");
  };

  // The listing answers before the dispatcher returns.
  AnswerBox listing;
  ASSERT_TRUE(command_dispatcher(fixture.app, Invocation{"get_recent_game", nlohmann::json::object(), resolver,
                                                         listing.responder()}));
  EXPECT_EQ(listing.now(), std::vector<Answer>{Answer::text(R"({"data":["5"],"msg":"获取成功","status":200})")});

  AnswerBox downloaded;
  // The expected reply below is downloadFinished with totalMb 0.0, and the savePath points at the
  // game/A5/5.exe file written above.
  nlohmann::json args = {{"url", "http://127.0.0.1:9/5.exe"}, {"file", "5.exe"}, {"model", "1"}, {"onEvent", "__CHANNEL__:1"}};
  ASSERT_TRUE(command_dispatcher(fixture.app, Invocation{"download", args, resolver, downloaded.responder()}));
  EXPECT_EQ(downloaded.wait(), std::vector<Answer>{Answer::null()});
  EXPECT_EQ(channel->messages(), std::vector<std::string>{R"({"event":"downloadFinished","data":{"downloadId":1,"totalMb":0.0,"savePath":")" +
                                                          root + R"(game/A5/5.exe"}})"});

  AnswerBox refused;
  args.erase("onEvent");
  // Without onEvent the call is rejected for the missing required key. The channel's count staying
  // at 1 shows no new event was sent.
  ASSERT_TRUE(command_dispatcher(fixture.app, Invocation{"download", args, resolver, refused.responder()}));
  EXPECT_EQ(refused.wait(), std::vector<Answer>{Answer::reject("command download missing required key onEvent")});
  EXPECT_EQ(channel->messages().size(), 1u);

  AnswerBox started;
  // The path names a file that was never written. The call still answers with text, whose JSON
  // status is expected to be 411.
  ASSERT_TRUE(command_dispatcher(fixture.app, Invocation{"start_procedure", nlohmann::json{{"path", root + "none.exe"}},
                                                         resolver, started.responder()}));
  auto answers = started.wait();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0].kind(), Answer::Kind::text);
  EXPECT_EQ(nlohmann::json::parse(answers[0].value())["status"], 411);
}

}  // namespace
}  // namespace ludora::testing
