/*
 * Tests the command table, name lookup, argument taking and running of commands.
 * command_dispatcher looks a name up with find_command and returns false, with no answer, when it
 * is not a command. take_args turns an Invocation's JSON or bytes payload into Args, in table
 * order, or into a rejection text. run_command answers main-handler commands before it returns and
 * runs task handlers on the runtime, answering each call once. Tests that build a TestApp stop its
 * runtime before checking what was answered.
 */
#include "shell/command_dispatcher.h"

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/setup_complete.h"
#include "support/app_fixture.h"

namespace ludora {
namespace {

using nlohmann::json;

// Builds an Invocation with no channel resolver, so it only suits commands that take no channel
// argument.
Invocation call_of(std::string name, std::variant<json, BytesPayload> payload, std::function<void(Answer)> respond) {
  return Invocation{std::move(name), std::move(payload), nullptr, std::move(respond)};
}

TEST(CommandTable, NamesAreUniqueAndOfTheDispatchedLengths) {
  std::set<std::string_view> names;
  for (const auto& command : command_table()) {
    // Every dispatched name must be 7 to 20 characters long, and the next check rejects any name
    // listed twice.
    EXPECT_GE(command.name.size(), 7u) << command.name;
    EXPECT_LE(command.name.size(), 20u) << command.name;
    EXPECT_TRUE(names.insert(command.name).second) << command.name << " twice";
    // Lookup must return the address of the table's own row, not an equal copy.
    EXPECT_EQ(find_command(command.name), &command) << command.name;
  }
  ASSERT_FALSE(command_table().empty());
  EXPECT_EQ(command_table().front().name, "set_complete");
}

TEST(CommandLookup, NamesThatAreNotCommandsAreNotFound) {
  // 21 characters, one more than the longest allowed name.
  const std::string too_long(21, 'a');
  // Near misses: one character added or removed, changed case, and a trailing space. Lookup must
  // be an exact, case-sensitive match.
  for (std::string_view name : {"set_completee", "Set_complete", "set_complet", "", "SET_COMPLETE", "set_complete ",
                                "aaaaaaaaaaaaaaaaaaaaa", "set_complete_set_complete"}) {
    EXPECT_EQ(find_command(name), nullptr) << '"' << name << '"';
  }
  // The 13-byte view is "set_complete" followed by a NUL, so lookup must compare the full length
  // rather than stop at the NUL.
  EXPECT_EQ(find_command(std::string_view("set_complete\0", 13)), nullptr);
  EXPECT_EQ(find_command(too_long), nullptr);
}

TEST(CommandDispatcher, UnknownNamesAreNotHandledAndNotAnswered) {
  test::TestApp t;
  std::atomic<int> answered = 0;
  // The last name is 25 characters, beyond the 20-character limit.
  for (const std::string& name : std::vector<std::string>{"set_completes", "Set_complete", "", std::string(25, 'x')}) {
    EXPECT_FALSE(command_dispatcher(t.app, call_of(name, json::object(), [&](Answer) { ++answered; })));
  }
  // Stopping the runtime first means an answer scheduled on it would already be counted.
  t.runtime.stop();
  EXPECT_EQ(answered, 0);
}

// Rows shaped like those of the table, so that the argument rules are shown on each kind.
const CommandSpec notice_detail{"get_notice_detail", {{"id", ArgType::whole_number}}, MainHandler()};
// These rows are only passed to take_args, which reads the argument list and never runs the
// default handler.
const CommandSpec game_detail{"get_game_detail", {{"id", ArgType::text}}, MainHandler()};
const CommandSpec game_gift{
    "ex_game_gift", {{"token", ArgType::text}, {"id", ArgType::text}, {"account", ArgType::text}}, MainHandler()};
const CommandSpec set_complete_row{"set_complete", {{"task", ArgType::text}}, MainHandler()};
const CommandSpec no_args{"get_game_list", {}, MainHandler()};

// One payload and the exact text take_args must return for it.
struct Rejection {
  const CommandSpec* command;
  std::string payload;  // JSON text
  std::string expected;
};

TEST(TakeArgs, RejectionTextsOfTheBridge) {
  const std::vector<Rejection> cases = {
      {&set_complete_row, R"({})", "command set_complete missing required key task"},
      {&game_gift, R"({"token":"t"})", "command ex_game_gift missing required key id"},
      {&game_gift, R"({"id":"1"})", "command ex_game_gift missing required key token"},
      {&game_gift, R"({"token":"t","id":"1"})", "command ex_game_gift missing required key account"},
      {&game_gift, R"({"token":5,"id":"1"})",
       "invalid args `token` for command `ex_game_gift`: invalid type: integer `5`, expected a string"},
      {&game_detail, R"({"id":5})",
       "invalid args `id` for command `get_game_detail`: invalid type: integer `5`, expected a string"},
      {&game_detail, R"({"id":-3})",
       "invalid args `id` for command `get_game_detail`: invalid type: integer `-3`, expected a string"},
      {&game_detail, R"({"id":2.5})",
       "invalid args `id` for command `get_game_detail`: invalid type: floating point `2.5`, expected a string"},
      {&game_detail, R"({"id":null})",
       "invalid args `id` for command `get_game_detail`: invalid type: null, expected a string"},
      {&game_detail, R"({"id":true})",
       "invalid args `id` for command `get_game_detail`: invalid type: boolean `true`, expected a string"},
      {&game_detail, R"({"id":[1]})",
       "invalid args `id` for command `get_game_detail`: invalid type: sequence, expected a string"},
      {&game_detail, R"({"id":{"a":1}})",
       "invalid args `id` for command `get_game_detail`: invalid type: map, expected a string"},
      {&notice_detail, R"({"id":"5"})",
       "invalid args `id` for command `get_notice_detail`: invalid type: string \"5\", expected u32"},
      {&notice_detail, R"({"id":"say \"hi\"\n"})",
       "invalid args `id` for command `get_notice_detail`: invalid type: string \"say \\\"hi\\\"\\n\", expected u32"},
      {&notice_detail, R"({"id":"\u0000\t\u0001\u007f\u0085\u00e9"})",
       "invalid args `id` for command `get_notice_detail`: invalid type: string "
       "\"\\0\\t\\u{1}\\u{7f}\\u{85}\xc3\xa9\", "
       "expected u32"},
      {&notice_detail, R"({"id":-1})",
       "invalid args `id` for command `get_notice_detail`: invalid value: integer `-1`, expected u32"},
      {&notice_detail, R"({"id":4294967296})",
       "invalid args `id` for command `get_notice_detail`: invalid value: integer `4294967296`, expected u32"},
      {&notice_detail, R"({"id":1.5})",
       "invalid args `id` for command `get_notice_detail`: invalid type: floating point `1.5`, expected u32"},
      {&notice_detail, R"({"id":5.0})",
       "invalid args `id` for command `get_notice_detail`: invalid type: floating point `5.0`, expected u32"},
      {&notice_detail, R"({"id":null})",
       "invalid args `id` for command `get_notice_detail`: invalid type: null, expected u32"},
      // The first key in table order is the one named.
      {&game_gift, R"({"account":5})", "command ex_game_gift missing required key token"},
      {&game_gift, R"({"token":"t","id":7})",
       "invalid args `id` for command `ex_game_gift`: invalid type: integer `7`, expected a string"},
      {&game_gift, R"([])", "command ex_game_gift missing required key token"},
  };
  for (const auto& c : cases) {
    // Neither a resolver nor a responder is needed, because take_args only reads the payload.
    Invocation call{std::string(c.command->name), json::parse(c.payload), nullptr, nullptr};
    auto taken = take_args(*c.command, call);
    // take_args yields either Args or the rejection text.
    ASSERT_TRUE(std::holds_alternative<std::string>(taken)) << c.payload;
    EXPECT_EQ(std::get<std::string>(taken), c.expected) << c.payload;
  }
}

TEST(TakeArgs, BytesPayloadNamesTheFirstKey) {
  Invocation call{"ex_game_gift", BytesPayload{{1, 2, 3}}, nullptr, nullptr};
  auto taken = take_args(game_gift, call);
  ASSERT_TRUE(std::holds_alternative<std::string>(taken));
  // A bytes payload is refused by naming the first key in table order.
  EXPECT_EQ(std::get<std::string>(taken),
            "command ex_game_gift expected a value for key token but the IPC call used a bytes payload");
  // A command without arguments needs no value.
  EXPECT_TRUE(
      std::holds_alternative<Args>(take_args(no_args, Invocation{"get_game_list", BytesPayload{}, nullptr, nullptr})));
}

TEST(TakeArgs, ValuesInTableOrderWithExtraKeysIgnored) {
  // The JSON keys are stored in alphabetical order, but Args indices follow the table: token 0, id
  // 1, account 2. "extra" is dropped, and an empty token string is accepted.
  Invocation gift{"ex_game_gift", json{{"account", "acc"}, {"extra", 1}, {"id", "42"}, {"token", ""}}, nullptr,
                  nullptr};
  auto taken = take_args(game_gift, gift);
  ASSERT_TRUE(std::holds_alternative<Args>(taken));
  const auto& args = std::get<Args>(taken);
  EXPECT_EQ(args.text(0), "");
  EXPECT_EQ(args.text(1), "42");
  EXPECT_EQ(args.text(2), "acc");

  // The bounds 0 and 4294967295 are accepted, one below the 4294967296 rejected above.
  for (std::uint64_t id : {0ull, 5ull, 4294967295ull}) {
    auto number = take_args(notice_detail, Invocation{"get_notice_detail", json{{"id", id}}, nullptr, nullptr});
    ASSERT_TRUE(std::holds_alternative<Args>(number)) << id;
    EXPECT_EQ(std::get<Args>(number).number(0), id);
  }
  // Keys sent to a command with no arguments are ignored.
  EXPECT_TRUE(std::holds_alternative<Args>(
      take_args(no_args, Invocation{"get_game_list", json{{"token", 5}}, nullptr, nullptr})));

  // A value argument takes any JSON value as it stands, null included.
  const CommandSpec store_set{"store_set", {{"key", ArgType::text}, {"value", ArgType::value}}, MainHandler()};
  for (const json& value : {json(nullptr), json{{"token", "t"}}, json::array({1, "2"}), json(2.5)}) {
    auto taken = take_args(store_set, Invocation{"store_set", json{{"key", "k"}, {"value", value}}, nullptr, nullptr});
    ASSERT_TRUE(std::holds_alternative<Args>(taken)) << value;
    EXPECT_EQ(std::get<Args>(taken).value(1), value);
  }
  // A key that is present with a null value is accepted, but an absent key is reported as missing.
  auto missing = take_args(store_set, Invocation{"store_set", json{{"key", "k"}}, nullptr, nullptr});
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing), "command store_set missing required key value");
}

// Its send always reports success and keeps nothing. The test below only compares its identity.
class RecordingChannel final : public Channel {
 public:
  Result<void> send(std::string) override { return {}; }
};

TEST(TakeArgs, ChannelsComeFromTheResolver) {
  const CommandSpec download{
      "download",
      {{"url", ArgType::text}, {"file", ArgType::text}, {"model", ArgType::text}, {"onEvent", ArgType::channel}},
      MainHandler()};
  auto channel = std::make_shared<RecordingChannel>();
  // Only the one marker string resolves. Any other value gets a text that take_args places after
  // the "invalid args" prefix, as the expected text at the end of this test shows.
  auto resolver = [&](const json& value) -> std::variant<std::shared_ptr<Channel>, std::string> {
    if (value == json("__CHANNEL__:7")) return channel;
    return std::string("invalid type: integer `7`, expected a Channel");
  };
  json args = {{"url", "u"}, {"file", "f"}, {"model", "1"}, {"onEvent", "__CHANNEL__:7"}};
  auto taken = take_args(download, Invocation{"download", args, resolver, nullptr});
  ASSERT_TRUE(std::holds_alternative<Args>(taken));
  // Index 3 is onEvent, the fourth key in the row.
  EXPECT_EQ(std::get<Args>(taken).channel_ptr(3), channel);

  args["onEvent"] = 7;
  auto refused = take_args(download, Invocation{"download", args, resolver, nullptr});
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused),
            "invalid args `onEvent` for command `download`: invalid type: integer `7`, expected a Channel");
}

Task<Answer> echo_after_sleep(App&, Args args) {
  // The text argument holds the delay in milliseconds. std::stoi throws if it is not a number.
  co_await Runtime::sleep(std::chrono::milliseconds(std::stoi(args.text(0))));
  co_return Answer::text(args.text(0));
}

Task<Answer> throws(App&, Args) {
  // The sleep makes the exception escape from a task that is already running rather than from its
  // creation.
  co_await Runtime::sleep(std::chrono::milliseconds(1));
  throw std::runtime_error("handler failed");
}

TEST(RunCommand, EveryCallIsAnsweredOnceAndTasksRunAtTheSameTime) {
  test::TestApp t;
  const CommandSpec slow{"slow_echo", {{"ms", ArgType::text}}, TaskHandler(echo_after_sleep)};
  const CommandSpec failing{"failing", {}, TaskHandler(throws)};
  const CommandSpec main_throwing{
      "main_throw", {}, MainHandler([](App&) -> Answer { throw std::runtime_error("boom"); })};
  const CommandSpec main_ok{"main_answer", {}, MainHandler([](App&) { return Answer::text("now"); })};

  // Answers of the main commands arrive before run_command returns.
  std::vector<Answer> direct;
  run_command(t.app, main_ok, call_of("main_answer", json::object(), [&](Answer a) { direct.push_back(a); }));
  // A main handler's exception becomes a rejection that carries its what() text.
  run_command(t.app, main_throwing, call_of("main_throw", json::object(), [&](Answer a) { direct.push_back(a); }));
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[0], Answer::text("now"));
  EXPECT_EQ(direct[1], Answer::reject("boom"));

  std::mutex mutex;
  std::vector<std::string> order;
  std::map<std::string, int> count;
  test::Answers answers;
  // Records each label under the mutex, because task answers can arrive from runtime threads. The
  // count per label checks that each call is answered exactly once.
  auto note = [&](std::string label) {
    return [&, label](Answer a) {
      {
        std::lock_guard lock(mutex);
        order.push_back(label);
        ++count[label];
      }
      answers.responder()(std::move(a));
    };
  };
  // The 300 ms call is issued before the 1 ms one, so finishing last shows the tasks overlap
  // instead of queueing.
  run_command(t.app, slow, call_of("slow_echo", json{{"ms", "300"}}, note("slow")));
  run_command(t.app, slow, call_of("slow_echo", json{{"ms", "1"}}, note("fast")));
  run_command(t.app, failing, call_of("failing", json::object(), note("failing")));
  // Sending ms as the integer 3 fails in take_args, so the handler never runs, yet the call is
  // still answered once.
  run_command(t.app, slow, call_of("slow_echo", json{{"ms", 3}}, note("mistyped")));
  // Blocks until four answers have arrived.
  auto all = answers.wait(4);
  t.runtime.stop();

  ASSERT_EQ(all.size(), 4u);
  for (const auto& [label, n] : count) EXPECT_EQ(n, 1) << label;
  // The long task does not hold the others back.
  EXPECT_EQ(order.back(), "slow");
  // The task's thrown exception reaches the caller as a rejection with its message.
  EXPECT_NE(std::find(all.begin(), all.end(), Answer::reject("handler failed")), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), Answer::text("1")), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(),
                      Answer::reject(
                          "invalid args `ms` for command `slow_echo`: invalid type: integer `3`, expected a string")),
            all.end());
}

TEST(CommandDispatcher, SetCompleteThroughTheBridge) {
  test::TestApp t;
  test::Answers answers;
  struct Case {
    json payload;
    Answer expected;
  };
  // Only the exact text "backend" is accepted. A different case, a prefix or a trailing space all
  // get the same rejection.
  const std::vector<Case> cases = {
      {json::object(), Answer::reject("command set_complete missing required key task")},
      {json{{"task", 1}}, Answer::reject("invalid args `task` for command `set_complete`: invalid type: integer `1`, "
                                         "expected a string")},
      {json{{"task", "Frontend"}}, Answer::reject("invalid task completed!")},
      {json{{"task", "front"}}, Answer::reject("invalid task completed!")},
      {json{{"task", "frontend "}}, Answer::reject("invalid task completed!")},
      {json{{"task", "backend"}}, Answer::null()},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(command_dispatcher(t.app, call_of("set_complete", cases[i].payload, answers.responder())));
    // The answer list accumulates, so after call i there are i + 1 answers and the newest one is
    // checked.
    auto got = answers.wait(i + 1);
    ASSERT_EQ(got.size(), i + 1);
    EXPECT_EQ(got[i], cases[i].expected) << cases[i].payload.dump();
  }
  t.runtime.stop();
  // Only the backend flag was set, and no window was touched.
  EXPECT_TRUE(t.app.setup.backend_task);
  EXPECT_FALSE(t.app.setup.frontend_task);
  EXPECT_TRUE(t.windows.calls().empty());
}

}  // namespace
}  // namespace ludora
