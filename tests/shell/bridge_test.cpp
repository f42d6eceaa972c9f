// The page side of the bridge without a web view: messages as the page posts them, replies as
// the page's transport reads them.
#include "shell/bridge.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "shell/app_config.h"
#include "shell/command_dispatcher.h"
#include "support/app_fixture.h"

namespace ludora {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One page evaluation the bridge asked for, kept instead of being run: the window label, the
// document it must reach, the function and its arguments, and the callback a test calls later to
// play the page's answer.
struct Evaluated {
  std::string label;
  std::string document;
  platform::PageCall call;
  platform::EvalDone done;
};

// A bridge over a TestApp whose services record what reaches them.
struct BridgeRig {
  // Members are built in declaration order, so every field the services use comes before bridge;
  // moving bridge above them would hand it callbacks over unbuilt members.
  test::TestApp rig;
  // Held by the call service while it appends to evaluated.
  std::mutex mutex;
  std::vector<Evaluated> evaluated;
  std::vector<std::string> opened;
  std::vector<Invocation> dispatched;
  // When false, dispatch reports the command as unknown and records nothing.
  bool known_command = true;
  // When true, calls go to the real command_dispatcher instead of being recorded, so known_command
  // and dispatched are bypassed.
  bool real_dispatcher = false;
  // Grants the main window exactly the plug-in commands the bridge implements.
  Bridge bridge{rig.app, Capability{"main", Bridge::plugin_command_keys()}, services()};

  BridgeServices services() {
    BridgeServices s;
    // Records the evaluation instead of running script; nothing answers until a test calls the
    // stored done.
    s.call = [this](std::string label, std::string document, platform::PageCall call, platform::EvalDone done) {
      std::lock_guard lock(mutex);
      evaluated.push_back({std::move(label), std::move(document), std::move(call), std::move(done)});
    };
    s.open_url = [this](const std::string& url) -> Result<void> {
      opened.push_back(url);
      return {};
    };
    // protect prefixes sealed: and unprotect strips it, refusing any text without that prefix, so
    // tests can check a round trip and an error answer.
    s.protect = [](std::string_view text) -> Result<std::string> { return "sealed:" + std::string(text); };
    s.unprotect = [](std::string_view text) -> Result<std::string> {
      if (!text.starts_with("sealed:")) return Error{"bad protected value"};
      return std::string(text.substr(7));
    };
    // Returns whether the command was known; a recorded Invocation stays answerable, so a test can
    // respond to it later.
    s.dispatch = [this](App& app, Invocation call) {
      if (real_dispatcher) return command_dispatcher(app, std::move(call));
      if (!known_command) return false;
      dispatched.push_back(std::move(call));
      return true;
    };
    return s;
  }

  // The replies to one message, as they arrive from whichever thread answers.
  struct Replies {
    // Guards texts and threads, which the reply callback fills from whichever thread answers.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<json> texts;
    // The answering thread of each reply, compared with the test's own thread for disk commands.
    std::vector<std::thread::id> threads;

    // What has arrived once there are n replies, or after 10 s.
    std::vector<json> wait(std::size_t n) {
      std::unique_lock lock(mutex);
      // The predicate form also returns on timeout, so a missing reply gives fewer than n texts
      // and a failed assertion instead of a hung test.
      arrived.wait_for(lock, std::chrono::seconds(10), [&] { return texts.size() >= n; });
      return texts;
    }
  };

  // Sends one message as the page does, without waiting for its answer.
  std::shared_ptr<Replies> send(const json& body, std::string label = "main", std::string origin = "ludora://localhost",
                                std::string document = "d0") {
    // Shared, because the reply callback may run after send has returned.
    auto replies = std::make_shared<Replies>();
    bridge.handle(platform::PageMessage{std::move(label), std::move(origin), body.dump(), std::move(document)},
                  [replies](std::string text) {
                    std::lock_guard lock(replies->mutex);
                    replies->texts.push_back(json::parse(text));
                    replies->threads.push_back(std::this_thread::get_id());
                    replies->arrived.notify_all();
                  });
    last_replies = replies;
    return replies;
  }

  // Posts one message and gives the replies that arrived (normally exactly one). A plug-in
  // command's answer is waited for; the program's own commands answer when their test says.
  std::vector<json> post(const json& body, std::string label = "main", std::string origin = "ludora://localhost",
                         std::string document = "d0") {
    auto replies = send(body, std::move(label), std::move(origin), std::move(document));
    // Plug-in replies can come from another thread, so only they are waited for; the refusal of an
    // own command is written during handle and is already in texts.
    const bool plugin =
        body.contains("cmd") && body["cmd"].is_string() && body["cmd"].get<std::string>().starts_with("plugin:");
    if (plugin) return replies->wait(1);
    std::lock_guard lock(replies->mutex);
    return replies->texts;
  }
  std::shared_ptr<Replies> last_replies;
};

// The reply shape the page's transport reads: ok with a value, or not ok with an error text.
json ok(json value) { return json{{"ok", true}, {"value", std::move(value)}}; }
json refused(std::string text) { return json{{"ok", false}, {"error", std::move(text)}}; }

TEST(Bridge, RefusesWhatTheCapabilityOrTheOriginDoesNotGrant) {
  struct Case {
    const char* what;
    json body;
    std::string label;
    std::string origin;
    json reply;
  };
  // Own commands are checked by origin alone; plug-in commands also by window and by the granted
  // set. A bytes payload to a plug-in command, a body without cmd, or a body that is not an object
  // is refused before dispatch.
  const std::vector<Case> cases = {
      {"own command from another origin",
       {{"cmd", "get_recent_game"}, {"args", json::object()}},
       "main",
       "http://127.0.0.1:8080",
       refused("Command get_recent_game not allowed from origin http://127.0.0.1:8080")},
      {"plug-in command from another origin",
       {{"cmd", "plugin:store|load"}, {"args", {{"path", "config.dat"}}}},
       "main",
       "https://ludora.localhost",
       refused("Command plugin:store|load not allowed from origin https://ludora.localhost")},
      {"a page without an origin",
       {{"cmd", "set_complete"}, {"args", {{"task", "frontend"}}}},
       "main",
       "null",
       refused("Command set_complete not allowed from origin null")},
      {"plug-in command from the splash window",
       {{"cmd", "plugin:store|get"}, {"args", {{"rid", 1}, {"key", "k"}}}},
       "splashscreen",
       "ludora://localhost",
       refused("plugin:store|get not allowed on window splashscreen")},
      {"window-changing command that no set grants",
       {{"cmd", "plugin:window|close"}, {"args", json::object()}},
       "main",
       "ludora://localhost",
       refused("plugin:window|close not allowed on window main")},
      {"a store command the bridge does not implement",
       {{"cmd", "plugin:store|has"}, {"args", {{"rid", 1}, {"key", "k"}}}},
       "main",
       "ludora://localhost",
       refused("plugin:store|has not allowed on window main")},
      {"a plug-in the bridge does not implement",
       {{"cmd", "plugin:http|fetch"}, {"args", json::object()}},
       "main",
       "ludora://localhost",
       refused("plugin:http|fetch not allowed on window main")},
      {"bytes to a plug-in command",
       {{"cmd", "plugin:store|load"}, {"bytes", {1, 2}}},
       "main",
       "ludora://localhost",
       refused("command load expected a value for key path but the IPC call used a bytes payload")},
      {"no command name", {{"args", json::object()}}, "main", "ludora://localhost", refused("malformed call")},
      {"not an object", json::array({1}), "main", "ludora://localhost", refused("malformed call")},
  };
  for (const auto& c : cases) {
    BridgeRig rig;
    EXPECT_THAT(rig.post(c.body, c.label, c.origin), ElementsAre(c.reply)) << c.what;
    // No refused call reaches the dispatcher.
    EXPECT_TRUE(rig.dispatched.empty()) << c.what;
  }
}

TEST(Bridge, RefusesACallNestedTooDeepBeforeReadingIt) {
  // levels in all: the body, its args, then arrays. Unguarded, the deepest is copied and written
  // recursively and takes the thread's stack down.
  auto call = [](int levels) {
    // The body and args objects are two levels, so levels - 2 arrays make the total. Example: 33
    // gives 31 arrays and one level past the limit of 32; 32 gives 30 arrays and is dispatched.
    return R"({"cmd":"get_login_status","args":{"token":)" + std::string(levels - 2, '[') +
           std::string(levels - 2, ']') + "}}";
  };
  for (int levels : {33, 100000}) {
    BridgeRig rig;
    std::vector<json> replies;
    rig.bridge.handle(platform::PageMessage{"main", "ludora://localhost", call(levels), "d0"},
                      [&](std::string text) { replies.push_back(json::parse(text)); });
    // The refusal is written during handle, so the vector is filled when it returns; 100000 levels
    // get the same answer as 33.
    EXPECT_THAT(replies, ElementsAre(refused("malformed call: nested deeper than 32 levels"))) << levels;
    EXPECT_TRUE(rig.dispatched.empty()) << levels;
  }
  BridgeRig rig;
  // Exactly 32 levels is still within the limit and is dispatched.
  rig.bridge.handle(platform::PageMessage{"main", "ludora://localhost", call(32), "d0"}, [](std::string) {});
  EXPECT_EQ(rig.dispatched.size(), 1U);
}

TEST(Bridge, HandsOwnCommandsToTheDispatcherAndRelaysEachAnswerOnce) {
  BridgeRig rig;
  // Own commands are dispatched from the splash window too: the window check applies only to
  // plug-in commands.
  rig.post({{"cmd", "get_game_gift"}, {"args", {{"token", "t"}, {"id", "7"}}}}, "splashscreen");
  // A bytes body reaches the dispatcher as a BytesPayload instead of JSON args.
  rig.post({{"cmd", "upload"}, {"bytes", {0, 7, 255}}});
  ASSERT_EQ(rig.dispatched.size(), 2u);
  EXPECT_EQ(rig.dispatched[0].name, "get_game_gift");
  EXPECT_EQ(std::get<json>(rig.dispatched[0].payload), (json{{"token", "t"}, {"id", "7"}}));
  EXPECT_THAT(std::get<BytesPayload>(rig.dispatched[1].payload).bytes, ElementsAre(0, 7, 255));

  // Each Answer kind and its reply: text is passed on as a string value without being parsed, null
  // becomes a null value, reject becomes an error.
  const std::vector<std::pair<Answer, json>> answers = {
      {Answer::text("{\"status\":200}"), ok("{\"status\":200}")},
      {Answer::null(), ok(nullptr)},
      {Answer::reject("invalid task completed!"), refused("invalid task completed!")},
  };
  for (const auto& [answer, reply] : answers) {
    auto replies = std::make_shared<std::vector<json>>();
    rig.dispatched.clear();
    rig.bridge.handle({"main", "ludora://localhost", R"({"cmd":"x_command","args":{}})"},
                      [replies](std::string text) { replies->push_back(json::parse(text)); });
    ASSERT_EQ(rig.dispatched.size(), 1u);
    rig.dispatched[0].respond(answer);
    // A second respond on the same Invocation is dropped; the page sees only the first answer.
    rig.dispatched[0].respond(Answer::text("a second answer"));
    EXPECT_THAT(*replies, ElementsAre(reply));
  }
}

TEST(Bridge, RejectsUnknownNamesAndBadArgumentsWithTheRealDispatcher) {
  BridgeRig rig;
  rig.real_dispatcher = true;
  // Names are matched with case; an empty name leaves two spaces in the message.
  EXPECT_THAT(rig.post({{"cmd", "Set_complete"}, {"args", json::object()}}),
              ElementsAre(refused("Command Set_complete not found")));
  EXPECT_THAT(rig.post({{"cmd", ""}, {"args", json::object()}}), ElementsAre(refused("Command  not found")));
  // Task commands answer from the runtime.
  EXPECT_THAT(rig.send({{"cmd", "set_complete"}, {"args", json::object()}})->wait(1),
              ElementsAre(refused("command set_complete missing required key task")));
}

TEST(Bridge, ChannelsDeliverInOrderUntilThePageNoLongerKnowsThem) {
  BridgeRig rig;
  // The channel reaches the dispatcher inside args as an object carrying its id; resolving it is
  // left to the command.
  rig.post({{"cmd", "download"}, {"args", {{"onEvent", {{"__ludoraChannel", 7}}}}}});
  ASSERT_EQ(rig.dispatched.size(), 1u);
  Invocation& call = rig.dispatched[0];

  // resolve_channel gives an error text for anything that is not a channel object with a usable
  // id, such as a string or -1.
  auto wrong = call.resolve_channel(json("x"));
  ASSERT_TRUE(std::holds_alternative<std::string>(wrong));
  EXPECT_EQ(std::get<std::string>(wrong), "invalid type: string \"x\", expected a channel");
  EXPECT_TRUE(std::holds_alternative<std::string>(call.resolve_channel(json{{"__ludoraChannel", -1}})));

  auto resolved = call.resolve_channel(json{{"__ludoraChannel", 7}});
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Channel>>(resolved));
  Channel& channel = *std::get<std::shared_ptr<Channel>>(resolved);
  // send reports success as soon as the call is recorded, before the page answers.
  EXPECT_TRUE(channel.send(R"({"event":"downloadStarted"})"));
  EXPECT_TRUE(channel.send("\"quote \\\" and \u00e9\""));
  ASSERT_EQ(rig.evaluated.size(), 2u);
  // Into the document that made the call, and no other.
  for (const auto& evaluated : rig.evaluated) {
    EXPECT_EQ(evaluated.label, "main");
    EXPECT_EQ(evaluated.document, "d0");
  }
  for (const auto& evaluated : rig.evaluated)
    EXPECT_EQ(evaluated.call.function, "window.__LUDORA__&&window.__LUDORA__.deliver");
  // Arguments are the channel id, a sequence number counting from 0, and the message as a JSON
  // string; é stays as its UTF-8 bytes.
  EXPECT_EQ(rig.evaluated[0].call.arguments, R"([7,0,"{\"event\":\"downloadStarted\"}"])");
  EXPECT_EQ(rig.evaluated[1].call.arguments, R"([7,1,"\"quote \\\" and é\""])");

  // Trace: two calls are recorded; true on the first keeps the channel open, so the next send is
  // recorded as a third call; false on the second closes it, and the following send fails without
  // a fourth call.
  rig.evaluated[0].done(std::string("true"));
  EXPECT_TRUE(channel.send("{}"));
  rig.evaluated[1].done(std::string("false"));  // the page reloaded: channel 7 is unknown there
  auto gone = channel.send("{}");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "the page side of channel 7 is gone");
  EXPECT_EQ(rig.evaluated.size(), 3u);
}

TEST(Bridge, AWindowThatIsGoneEndsTheChannelToo) {
  BridgeRig rig;
  rig.post({{"cmd", "download"}, {"args", json::object()}});
  auto channel = std::get<std::shared_ptr<Channel>>(rig.dispatched[0].resolve_channel(json{{"__ludoraChannel", 1}}));
  EXPECT_TRUE(channel->send("1"));
  // A failed evaluation, here a missing window, closes the channel just as a false answer does.
  rig.evaluated[0].done(Error{"window not found"});
  EXPECT_FALSE(channel->send("2"));
}

TEST(Bridge, StoreCommandsShareTheNativeStore) {
  BridgeRig rig;
  // load answers a resource id; loading the same path again answers the same id.
  auto rid = rig.post({{"cmd", "plugin:store|load"}, {"args", {{"path", "config.dat"}}}});
  ASSERT_EQ(rid.size(), 1u);
  ASSERT_TRUE(rid[0]["ok"].get<bool>()) << rid[0];
  const json id = rid[0]["value"];
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|load"}, {"args", {{"path", "config.dat"}}}}), ElementsAre(ok(id)));

  const json user = {{"token", "c2VhbGVk"}};
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|set"}, {"args", {{"rid", id}, {"key", "user"}, {"value", user}}}}),
              ElementsAre(ok(nullptr)));
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|get"}, {"args", {{"rid", id}, {"key", "user"}}}}), ElementsAre(ok(user)));
  // A key never set reads as null, not as an error.
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|get"}, {"args", {{"rid", id}, {"key", "missing"}}}}),
              ElementsAre(ok(nullptr)));
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|save"}, {"args", {{"rid", id}}}}), ElementsAre(ok(nullptr)));

  // save writes the store as JSON into the rig's data folder, and the native store opened by name
  // holds the same values; a native set is seen by the page's next get without a reload.
  EXPECT_EQ(json::parse(test::read_file(rig.rig.dir / "config.dat"))["user"], user);
  auto native = rig.rig.stores.open("config.dat");
  ASSERT_TRUE(native);
  EXPECT_EQ(native.value()->get("user"), std::optional<json>(user));
  native.value()->set("gamePath", json{{"path", "/g/"}});
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|get"}, {"args", {{"rid", id}, {"key", "gamePath"}}}}),
              ElementsAre(ok(json{{"path", "/g/"}})));
}

// A store's load and save and the protection wait for the disk: the main loop that hands the
// page's messages over must not. They keep the order they came in, after the changes made before.
TEST(Bridge, DiskCommandsRunOffTheCallersThreadInTheirOrder) {
  BridgeRig rig;
  std::vector<std::shared_ptr<BridgeRig::Replies>> off_thread;
  // load is waited for first because every later call needs its id.
  off_thread.push_back(rig.send({{"cmd", "plugin:store|load"}, {"args", {{"path", "config.dat"}}}}));
  const json id = off_thread[0]->wait(1).at(0).at("value");
  // Sent one after another without waiting for the answers, as a page's calls may be.
  for (int n = 1; n <= 20; ++n) {
    // None of the twenty sets is waited for; the save's reply comes after them, so the file must
    // hold the last value, 20.
    rig.send({{"cmd", "plugin:store|set"}, {"args", {{"rid", id}, {"key", "n"}, {"value", n}}}});
  }
  off_thread.push_back(rig.send({{"cmd", "plugin:store|save"}, {"args", {{"rid", id}}}}));
  off_thread.push_back(rig.send({{"cmd", "plugin:protect|protect"}, {"args", {{"text", "t"}}}}));
  off_thread.push_back(rig.send({{"cmd", "plugin:protect|unprotect"}, {"args", {{"text", "sealed:t"}}}}));
  for (const auto& replies : off_thread) {
    ASSERT_THAT(replies->wait(1), ::testing::SizeIs(1));
    EXPECT_TRUE(replies->texts[0]["ok"].get<bool>()) << replies->texts[0];
    // Each answer of a disk command arrives on a thread other than the test's.
    EXPECT_NE(replies->threads[0], std::this_thread::get_id());
  }
  EXPECT_EQ(json::parse(test::read_file(rig.rig.dir / "config.dat"))["n"], 20);
  EXPECT_EQ(off_thread[2]->texts[0], ok("sealed:t"));
  EXPECT_EQ(off_thread[3]->texts[0], ok("t"));
}

TEST(Bridge, StoreCommandsRejectBadArguments) {
  BridgeRig rig;
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"cmd", "plugin:store|load"}, {"args", json::object()}}, "command load missing required key path"},
      {{{"cmd", "plugin:store|load"}, {"args", {{"path", "../config.dat"}}}}, ""},
      {{{"cmd", "plugin:store|get"}, {"args", {{"rid", 99}, {"key", "k"}}}}, "resource id 99 is invalid"},
      {{{"cmd", "plugin:store|get"}, {"args", {{"rid", "1"}, {"key", "k"}}}},
       "invalid args `rid` for command `get`: invalid type: string \"1\", expected u32"},
      // Offending texts are quoted as the program's own commands quote them.
      {{{"cmd", "plugin:store|get"}, {"args", {{"rid", "\x01\x7f\xc2\x85\xc3\xa9"}, {"key", "k"}}}},
       "invalid args `rid` for command `get`: invalid type: string \"\\u{1}\\u{7f}\\u{85}\xc3\xa9\", expected u32"},
      {{{"cmd", "plugin:store|get"}, {"args", {{"rid", -1}, {"key", "k"}}}},
       "invalid args `rid` for command `get`: invalid value: integer `-1`, expected u32"},
      {{{"cmd", "plugin:store|get"}, {"args", {{"rid", json::object()}, {"key", "k"}}}},
       "invalid args `rid` for command `get`: invalid type: map, expected u32"},
      {{{"cmd", "plugin:store|get"}, {"args", {{"rid", 1}}}}, "command get missing required key key"},
      {{{"cmd", "plugin:store|set"}, {"args", {{"rid", 1}, {"key", "k"}}}}, "command set missing required key value"},
      {{{"cmd", "plugin:store|save"}, {"args", json::object()}}, "command save missing required key rid"},
      {{{"cmd", "plugin:opener|open_url"}, {"args", {{"url", nullptr}}}},
       "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
  };
  for (const auto& [body, text] : cases) {
    auto replies = rig.post(body);
    ASSERT_EQ(replies.size(), 1u) << body;
    EXPECT_FALSE(replies[0]["ok"].get<bool>()) << body;
    if (!text.empty()) {
      EXPECT_EQ(replies[0]["error"], text) << body;
    }
  }
}

// Pages open only the stores of the interface: no other file of the data folder, such as a
// key kept there by an earlier version, can be read or replaced through the store commands.
TEST(Bridge, PagesOpenOnlyTheStoresOfTheInterface) {
  BridgeRig rig;
  // A 32-byte file beside the stores, to show that no store command reads or replaces it.
  const std::string key(32, 'k');
  test::write_file(rig.rig.dir / "protection.key", key);
  // Each name differs from config.dat only slightly (an embedded NUL, a line break, case, a
  // trailing space, a folder, a relative part) or names another file; each is refused with the
  // name quoted.
  const std::vector<std::string> names = {
      "protection.key",
      "other.dat",
      std::string("config.dat\0x", 12),
      "config.dat\n",
      "Config.dat",
      "config.dat ",
      "keys/protection.key",
      "../config.dat",
      "./config.dat",
      "",
      ".",
  };
  for (const std::string& name : names) {
    EXPECT_THAT(rig.post({{"cmd", "plugin:store|load"}, {"args", {{"path", name}}}}),
                ElementsAre(refused("invalid store name: " + name)))
        << json(name);
  }
  // The refused names opened nothing: a set and a save reach no store.
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|set"}, {"args", {{"rid", 1}, {"key", "k"}, {"value", 1}}}}),
              ElementsAre(refused("resource id 1 is invalid")));
  // The first accepted load answers 1, so ids start at 1 and none of the refused loads used one.
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|load"}, {"args", {{"path", "config.dat"}}}}), ElementsAre(ok(1)));
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|set"}, {"args", {{"rid", 1}, {"key", "k"}, {"value", nullptr}}}}),
              ElementsAre(ok(nullptr)));
  EXPECT_THAT(rig.post({{"cmd", "plugin:store|save"}, {"args", {{"rid", 1}}}}), ElementsAre(ok(nullptr)));

  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(rig.rig.dir.path())) {
    files.insert(entry.path().filename().string());
  }
  // Only config.dat was added to the folder, and the key file kept its bytes.
  EXPECT_EQ(files, (std::set<std::string>{"config.dat", "protection.key"}));
  EXPECT_EQ(test::read_file(rig.rig.dir / "protection.key"), key);
  EXPECT_EQ(json::parse(test::read_file(rig.rig.dir / "config.dat")), (json{{"k", nullptr}}));
}

TEST(Bridge, ProtectionCommandsAnswerTheTextOrTheError) {
  BridgeRig rig;
  EXPECT_THAT(rig.post({{"cmd", "plugin:protect|protect"}, {"args", {{"text", "tok"}}}}),
              ElementsAre(ok("sealed:tok")));
  EXPECT_THAT(rig.post({{"cmd", "plugin:protect|unprotect"}, {"args", {{"text", "sealed:tok"}}}}),
              ElementsAre(ok("tok")));
  EXPECT_THAT(rig.post({{"cmd", "plugin:protect|unprotect"}, {"args", {{"text", "tampered"}}}}),
              ElementsAre(refused("bad protected value")));
  // A non-string text is refused with the argument, the command and the offending integer in the
  // message.
  EXPECT_THAT(
      rig.post({{"cmd", "plugin:protect|protect"}, {"args", {{"text", 5}}}}),
      ElementsAre(refused("invalid args `text` for command `protect`: invalid type: integer `5`, expected a string")));
}

TEST(Bridge, OpenerOpensOnlyUrlsOfItsScope) {
  // Only lower-case http, https, mailto and tel are opened; other schemes and an upper-case scheme
  // are refused.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"mailto:kefu@ludora.example", true}, {"tel:+861234", true},           {"http://example.com/a", true},
      {"https://example.com/", true},       {"file:///etc/passwd", false},   {"javascript:alert(1)", false},
      {"ftp://example.com/", false},        {"HTTPS://example.com/", false}, {"httpx://example.com", false},
  };
  for (const auto& [url, allowed] : cases) {
    BridgeRig rig;
    auto replies = rig.post({{"cmd", "plugin:opener|open_url"}, {"args", {{"url", url}}}});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["ok"].get<bool>(), allowed) << url;
    // A refused URL is never handed to open_url; an allowed one is handed over exactly once.
    EXPECT_EQ(rig.opened, allowed ? std::vector<std::string>{url} : std::vector<std::string>{}) << url;
  }
}

TEST(Bridge, EventCallsCarryTheirPayloadAsJson) {
  // The function checks that the page object exists before calling into it; arguments are a JSON
  // array of event name and payload, with keys sorted as nlohmann::json orders them.
  const platform::PageCall emitted = emit_call("log://log", json{{"message", "[a] \"b\"\n"}, {"level", 3}});
  EXPECT_EQ(emitted.function, "window.__LUDORA__&&window.__LUDORA__.emit");
  EXPECT_EQ(emitted.arguments, R"(["log://log",{"level":3,"message":"[a] \"b\"\n"}])");
  // Bytes that are not UTF-8 cannot break the script.
  EXPECT_EQ(script_string(std::string("a\xff", 2)), "\"a\xef\xbf\xbd\"");
}

}  // namespace
}  // namespace ludora
