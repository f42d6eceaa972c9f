// The launcher and a build of the shell with test pages, as processes on the virtual display
// that in_session.sh provides. Each test has its own home folder and its own loopback server.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e_support.h"
#include "support/loopback_http.h"

namespace {

using namespace e2e;

using nlohmann::json;
using namespace std::chrono_literals;
using ludora::testing::LoopbackHttp;
using ludora::testing::Received;
using ludora::testing::Reply;
using testing::Contains;
using testing::HasSubstr;
namespace fs = std::filesystem;

// The loopback server the agent pages talk to: it hands each page the scripts queued for it and
// collects their outcomes.
class Agent {
 public:
  std::string url() const { return server_.url(""); }

  // Runs script in the page "main" or "splash" and gives its outcome {ok, value | error}.
  json run(const std::string& who, const std::string& script, std::chrono::seconds limit = 30s) {
    std::unique_lock lock(mutex_);
    scripts_[who].push_back(script);
    return wait_result(lock, who, limit);
  }
  // How many documents of that name have asked for scripts so far.
  int documents(const std::string& who) {
    std::lock_guard lock(mutex_);
    return documents_[who];
  }
  // Waits until a document of that name newer than the first `known` asks for scripts.
  bool await_document(const std::string& who, int known, std::chrono::seconds limit = 30s) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return documents_[who] > known; });
  }
  // How many requests for that path the server answered.
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }
  json next_result(const std::string& who, std::chrono::seconds limit = 30s) {
    std::unique_lock lock(mutex_);
    return wait_result(lock, who, limit);
  }
  // The value of a script that must succeed.
  json value(const std::string& who, const std::string& script) {
    json outcome = run(who, script);
    EXPECT_EQ(outcome.value("ok", false), true) << script << " -> " << outcome;
    return outcome.value("value", json());
  }

 private:
  void answer(const Received& request, Reply& reply) {
    const std::string path = request.path();
    {
      std::lock_guard lock(mutex_);
      ++hits_[path];
    }
    const std::vector<std::pair<std::string, std::string>> cors = {{"Access-Control-Allow-Origin", "*"}};
    if (path == "/next") {
      // Scripts go to the newest document of a name only: a request of a document that was
      // killed can still be on its way, and what it took would be lost.
      std::string script;
      {
        std::lock_guard lock(mutex_);
        const std::string who = request.query("who");
        const std::string page = request.query("page");
        if (seen_[who].insert(page).second) {
          newest_[who] = page;
          ++documents_[who];
          arrived_.notify_all();
        }
        auto& queue = scripts_[who];
        if (page == newest_[who] && !queue.empty()) {
          script = queue.front();
          queue.pop_front();
        }
      }
      reply.send(200, "text/plain", script, cors);
    } else if (path == "/result" && request.method == "POST") {
      {
        std::lock_guard lock(mutex_);
        results_[request.query("who")].push_back(json::parse(request.body, nullptr, false));
        arrived_.notify_all();
      }
      reply.send(200, "", "", cors);
    } else if (path == "/file.bin") {
      reply.send(200, "application/octet-stream", std::string(300'000, 'x'));
    } else if (path == "/foreign") {
      reply.send(200, "text/html", R"(<!doctype html><meta charset="utf-8"><title>foreign</title><script>
const report = (body) => fetch("/result?who=foreign", { method: "POST", body: JSON.stringify(body) });
const post = (message) => window.webkit.messageHandlers.ludora.postMessage(message);
Promise.all([post({ cmd: "get_recent_game", args: {} }), post({ cmd: "plugin:store|load", args: { path: "config.dat" } })])
  .then((replies) => report({ replies, bridge: typeof window.__LUDORA__ }), (error) => report({ error: String(error) }));
</script>)");
    } else if (path == "/away") {
      // The review's page: whatever it can reach it tries from its unload handlers, then it goes
      // back to the own origin through a redirect.
      reply.send(200, "text/html",
                 R"(<!doctype html><meta charset="utf-8"><title>away</title><script>
const run = () => { try { window.webkit.messageHandlers.ludora.postMessage({ cmd: "start_procedure", args: { path: ")" +
                     request.query("marker") + R"(" } }); } catch (error) {} };
addEventListener("pagehide", run);
document.addEventListener("visibilitychange", run);
setTimeout(() => { location.href = "/bounce"; }, 200);
</script>)");
    } else if (path == "/bounce") {
      reply.send(302, "", "", {{"Location", "ludora://localhost/"}});
    } else if (path == "/slow.bin") {
      // A download that takes its time, so that its page can go away while it runs.
      const std::string chunk(1024, 'x');
      reply.head(200, "application/octet-stream", 40 * chunk.size());
      for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(100ms);
        if (!reply.write(chunk)) break;
      }
    } else {
      reply.send(404, "", "");
    }
  }
  json wait_result(std::unique_lock<std::mutex>& lock, const std::string& who, std::chrono::seconds limit) {
    if (!arrived_.wait_for(lock, limit, [&] { return !results_[who].empty(); })) return json{{"timeout", who}};
    json result = results_[who].front();
    results_[who].pop_front();
    return result;
  }
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<std::string, std::deque<std::string>> scripts_;
  std::map<std::string, std::set<std::string>> seen_;  // the documents of each name
  std::map<std::string, std::string> newest_;
  std::map<std::string, int> documents_;
  std::map<std::string, std::deque<json>> results_;
  std::map<std::string, int> hits_;
  // Last, so that it is gone before what its answers touch.
  LoopbackHttp server_{[this](const Received& request, Reply& reply) { answer(request, reply); }};
};

std::vector<std::string> agent_env(const Agent& agent, const std::string& pages) {
  return {"LUDORA_AGENT_URL=" + agent.url(), "LUDORA_TEST_PAGES=" + pages, "LUDORA_LOG_PROBE=1"};
}

TEST(Launcher, ShowsTheSplashThenOnlyTheMainWindow) {
  Home home;
  // An update server that takes its time keeps the start-up report back, however loaded the
  // machine is, so the first sight of the program is its splash window.
  LoopbackHttp update_server(
      [](const Received&, Reply& reply) {
        std::this_thread::sleep_for(3s);
        reply.send(404, "", "");
      },
      9000);

  Process launcher(LAUNCHER, home, {}, "launcher");
  // At first sight only the splash window is up.
  const auto first = first_windows(launcher.pid());
  ASSERT_EQ(first.size(), 1u) << launcher.err();
  EXPECT_EQ(first[0].width, 900);
  EXPECT_EQ(first[0].height, 500);

  ASSERT_TRUE(wait_until([&] { return only_window_is(launcher.pid(), 1300, 870); }, 30s)) << launcher.err();
  const auto main_window = one_window(launcher.pid());
  ASSERT_TRUE(main_window) << describe(visible_windows(std::nullopt));
  const std::string main_id = main_window->id;
  std::this_thread::sleep_for(1s);
  screenshot("main-window");

  // It cannot be made smaller than its minimum.
  shell("xdotool windowsize " + main_id + " 800 600");
  std::this_thread::sleep_for(700ms);
  const auto after = one_window(launcher.pid());
  ASSERT_TRUE(after);
  EXPECT_GE(after->width, 1300);
  EXPECT_GE(after->height, 870);

  // The game directory with its two folders, the settings file and the logs.
  const json config = json::parse(read_text(home.app_data() / "config.dat"), nullptr, false);
  ASSERT_TRUE(config.contains("gamePath")) << config;
  const std::string root = config["gamePath"]["path"].get<std::string>();
  EXPECT_TRUE(fs::is_directory(root)) << root;
  EXPECT_TRUE(fs::is_directory(root + "game"));
  EXPECT_TRUE(fs::is_directory(root + "tool"));
  expect_log_lines(home.app_data() / "logs" / "TevrinLudora.log");
  EXPECT_TRUE(fs::exists(home.app_data() / "logs" / "webview.log"));
  EXPECT_TRUE(launcher.running());
}

TEST(Launcher, SecondLaunchEndsWithZero) {
  for (const auto& env : {std::vector<std::string>{}, no_bus}) {
    Home home;
    Process first(LAUNCHER, home, env, "first");
    ASSERT_TRUE(wait_until([&] { return only_window_is(first.pid(), 1300, 870); }, 30s)) << first.err();
    Process second(LAUNCHER, home, env, "second");
    EXPECT_EQ(second.wait(20s), std::optional<int>(0)) << second.err();
    EXPECT_TRUE(first.running());
    // One instance's windows on the screen: the first's main window.
    EXPECT_TRUE(wait_until([&] { return visible_windows(std::nullopt).size() == 1; }, 5s));
    EXPECT_TRUE(wait_until([&] { return only_window_is(first.pid(), 1300, 870); }, 5s))
        << describe(visible_windows(std::nullopt));
  }
}

TEST(Shell, SecondLaunchShowsTheMainWindow) {
  struct Case {
    const char* what;
    std::vector<std::string> first, second;
  };
  const std::vector<Case> cases = {
      {"both on the session bus", {}, {}},
      {"no bus for either", no_bus, no_bus},
      {"the first on the bus, the second without", {}, no_bus},
      {"the second on the bus, the first without", no_bus, {}},
  };
  bool shot = false;
  for (const auto& c : cases) {
    Home home;
    Agent agent;
    auto env = agent_env(agent, "main");  // the agent page never reports: no hand-over
    env.insert(env.end(), c.first.begin(), c.first.end());
    Process running(TEST_SHELL, home, env, "running");
    ASSERT_TRUE(wait_until([&] { return only_window_is(running.pid(), 900, 500); }, 30s)) << c.what << running.err();
    EXPECT_EQ(agent.value("main", "document.visibilityState"), "hidden") << c.what;
    if (!shot) {
      std::this_thread::sleep_for(1500ms);
      screenshot("splash-window");
      shot = true;
    }
    env = agent_env(agent, "main");
    env.insert(env.end(), c.second.begin(), c.second.end());
    Process second(TEST_SHELL, home, env, "second");
    EXPECT_EQ(second.wait(20s), std::optional<int>(0)) << c.what << second.err();
    // The running instance shows its main window; the splash stays until the hand-over.
    EXPECT_TRUE(wait_until([&] { return visible_windows(running.pid()).size() == 2; }, 10s)) << c.what;
    EXPECT_TRUE(running.running()) << c.what;
  }
}

TEST(Shell, WindowCommandsFromThePage) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  // The start-up task reports "backend" about a second after its failed update check; the splash
  // stays until the page's report, which then hands over at once.
  ASSERT_TRUE(wait_until(
      [&] { return read_text(home.app_data() / "logs" / "TevrinLudora.log").find("版本检查") != std::string::npos; },
      30s));
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(only_window_is(shell_process.pid(), 900, 500));
  EXPECT_EQ(agent.value("main", "call('set_complete', {task: 'frontend'})"), json());
  ASSERT_TRUE(wait_until([&] { return only_window_is(shell_process.pid(), 1300, 870); }, 3s)) << shell_process.err();
  const auto main_window = one_window(shell_process.pid());
  ASSERT_TRUE(main_window);
  const std::string id = main_window->id;
  // A report after the hand-over (a reloaded page) changes nothing and answers null.
  EXPECT_EQ(agent.value("main", "call('set_complete', {task: 'frontend'})"), json());
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(only_window_is(shell_process.pid(), 1300, 870));

  // The page is told when its window stops showing and when it shows again: the mark on its
  // root element, and an event at its document that finds the mark already changed.
  const std::string marked = "document.documentElement.hasAttribute('data-window-hidden')";
  EXPECT_EQ(agent.value("main", "window.marks = []; document.addEventListener('windowshownchange', () => marks.push(" +
                                    marked + ")); " + marked),
            false);
  EXPECT_EQ(agent.value("main", "call('window_minimize')"), json());
  EXPECT_TRUE(wait_until([&] { return window_state(id).find("_NET_WM_STATE_HIDDEN") != std::string::npos; }, 5s))
      << window_state(id);
  EXPECT_TRUE(wait_until([&] { return agent.value("main", marked) == json(true); }, 10s));
  EXPECT_EQ(agent.value("main", "marks.at(-1)"), true);
  shell("xdotool windowactivate " + id + " 2>/dev/null");
  ASSERT_TRUE(wait_until([&] { return window_state(id).find("_NET_WM_STATE_HIDDEN") == std::string::npos; }, 5s));
  EXPECT_TRUE(wait_until([&] { return agent.value("main", marked) == json(false); }, 10s));
  EXPECT_EQ(agent.value("main", "marks.at(-1)"), false);

  EXPECT_EQ(agent.value("main", "call('window_maximize')"), json());
  EXPECT_TRUE(
      wait_until([&] { return window_state(id).find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos; }, 5s))
      << window_state(id);
  EXPECT_EQ(agent.value("main", "call('window_maximize')"), json());
  EXPECT_TRUE(wait_until([&] { return window_state(id).find("_NET_WM_STATE_MAXIMIZED") == std::string::npos; }, 5s))
      << window_state(id);
  EXPECT_TRUE(wait_until([&] { return only_window_is(shell_process.pid(), 1300, 870); }, 5s));

  agent.run("main", "call('window_close'); 'sent'", 5s);
  EXPECT_EQ(shell_process.wait(10s), std::optional<int>(0)) << shell_process.err();
}

TEST(Shell, ClosingTheMainWindowFromTheWindowManagerEndsTheProgram) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  ASSERT_TRUE(wait_until([&] { return only_window_is(shell_process.pid(), 900, 500); }, 30s));
  // The splash window ignores it and stays.
  const auto splash_window = one_window(shell_process.pid());
  ASSERT_TRUE(splash_window);
  const std::string splash = splash_window->id;
  shell("xdotool windowactivate --sync " + splash + " key alt+F4");
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(only_window_is(shell_process.pid(), 900, 500));
  // The main window, shown by a second launch before any hand-over, ends the program.
  Process second(TEST_SHELL, home, agent_env(agent, "main"), "second");
  EXPECT_EQ(second.wait(20s), std::optional<int>(0));
  ASSERT_TRUE(wait_until([&] { return visible_windows(shell_process.pid()).size() == 2; }, 10s));
  for (const auto& window : visible_windows(shell_process.pid())) {
    if (window.width == 1300) shell("xdotool windowactivate --sync " + window.id + " key alt+F4");
  }
  EXPECT_EQ(shell_process.wait(10s), std::optional<int>(0)) << shell_process.err();
}

// A press at (x, y) of the window, a drag by (dx, dy), a release, with the real pointer.
void drag(const XWindow& window, int x, int y, int dx, int dy) {
  const int from_x = window.x + x, from_y = window.y + y;
  shell("xdotool mousemove " + std::to_string(from_x) + " " + std::to_string(from_y) +
        " sleep 0.3 mousedown 1 sleep 0.3" + " mousemove " + std::to_string(from_x + dx / 2) + " " +
        std::to_string(from_y + dy / 2) + " sleep 0.2" + " mousemove " + std::to_string(from_x + dx) + " " +
        std::to_string(from_y + dy) + " sleep 0.3 mouseup 1");
  std::this_thread::sleep_for(500ms);
}

TEST(Shell, FramelessMainWindowMovesFromItsDragRegionAndResizesFromItsEdges) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  EXPECT_EQ(agent.value("main", "call('set_complete', {task: 'frontend'})"), json());
  ASSERT_TRUE(wait_until([&] { return only_window_is(shell_process.pid(), 1300, 870); }, 30s)) << shell_process.err();
  std::this_thread::sleep_for(500ms);
  // An unseen window reads as one at 0,0 of size 0, so that the checks below fail rather than crash.
  const auto window_now = [&] { return one_window(shell_process.pid()).value_or(XWindow{}); };
  const XWindow start = window_now();

  // The page's control inside the drag region does not move the window.
  drag(start, 20, 20, 150, 100);
  XWindow after = window_now();
  EXPECT_EQ(std::make_pair(after.x, after.y), std::make_pair(start.x, start.y));

  // The drag region does.
  drag(start, 600, 24, -150, -40);
  after = window_now();
  EXPECT_NE(std::make_pair(after.x, after.y), std::make_pair(start.x, start.y));
  EXPECT_EQ(std::make_pair(after.width, after.height), std::make_pair(1300, 870));

  // The right edge resizes; the page below the drag region does neither.
  const XWindow moved = after;
  drag(moved, 600, 400, 100, 100);
  after = window_now();
  EXPECT_EQ(std::make_tuple(after.x, after.y, after.width), std::make_tuple(moved.x, moved.y, moved.width));
  drag(moved, moved.width - 2, 400, 120, 0);
  after = window_now();
  EXPECT_GT(after.width, moved.width);
  EXPECT_EQ(after.height, moved.height);
}

TEST(Shell, BridgeFromTheRealWebView) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");

  // Answers: a text, null.
  const json recent = agent.value("main", "call('get_recent_game')");
  ASSERT_TRUE(recent.is_string()) << recent;
  EXPECT_EQ(json::parse(recent.get<std::string>())["status"], 200);
  EXPECT_EQ(agent.value("main", "call('set_complete', {task: 'backend'})"), json());

  // Each rejection arrives as the promise's rejection, with the text itself.
  const std::vector<std::pair<std::string, std::string>> rejections = {
      {"call('get_recent_games')", "Command get_recent_games not found"},
      {"call('Set_complete', {task: 'frontend'})", "Command Set_complete not found"},
      {"call('set_complete', {})", "command set_complete missing required key task"},
      {"call('set_complete', {task: 'Frontend'})", "invalid task completed!"},
      {"call('set_complete', new Uint8Array([1, 2]))",
       "command set_complete expected a value for key task but the IPC call used a bytes payload"},
      {"call('plugin:window|close', {})", "plugin:window|close not allowed on window main"},
  };
  for (const auto& [script, text] : rejections) {
    EXPECT_EQ(agent.run("main", "outcome(" + script + ")")["value"], (json{{"ok", false}, {"error", text}})) << script;
  }
  const json mistyped = agent.value(
      "main", "outcome(call('download', {url: 5, file: 'a.zip', model: '1', onEvent: {__ludoraChannel: 9}}))");
  EXPECT_EQ(mistyped["ok"], false);
  EXPECT_THAT(mistyped["error"].get<std::string>(), HasSubstr("invalid args `url` for command `download`: "));

  // Channel messages arrive in order while the command runs.
  const json download = agent.value("main", R"((async () => {
      __LUDORA__.channels[41] = true;
      const answer = await call("download", {url: AGENT + "/file.bin", file: "f.zip", model: "1", onEvent: {__ludoraChannel: 41}});
      const done = () => (received[41] || []).some(([, m]) => m.event === "downloadFinished" || m.event === "error");
      for (let i = 0; i < 200 && !done(); i++) await sleep(50);
      return {answer, messages: received[41] || []};
    })())");
  EXPECT_EQ(download["answer"], json());
  const json& messages = download["messages"];
  ASSERT_GE(messages.size(), 3u) << download;
  for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i][0], i) << download;
  EXPECT_EQ(messages.front()[1]["event"], "downloadStarted");
  EXPECT_EQ(messages.back()[1]["event"], "downloadFinished");

  // The settings store and the protection, granted to "main".
  const json game_path = agent.value("main", R"((async () => {
      const rid = await call("plugin:store|load", {path: "config.dat"});
      return await call("plugin:store|get", {rid, key: "gamePath"});
    })())");
  EXPECT_TRUE(game_path.contains("path")) << game_path;
  EXPECT_EQ(
      agent.value(
          "main",
          "call('plugin:protect|protect', {text: 'tok'}).then((p) => call('plugin:protect|unprotect', {text: p}))"),
      "tok");

  // Log records reach the page as "log://log".
  const json logs = agent.value(
      "main", R"((async () => { for (let i = 0; i < 100 && !logs.length; i++) await sleep(50); return logs; })())");
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs[0]["level"], 3);
  EXPECT_TRUE(std::regex_match(logs[0]["message"].get<std::string>(), log_line)) << logs[0];
  expect_log_lines(home.app_data() / "logs" / "webview.log");

  // Link handling: which clicks the shell takes over (the page's own later listener stops
  // every navigation, so the page stays).
  const json links = agent.value("main", R"((async () => {
      const opened = [];
      const handler = window.webkit.messageHandlers.ludora;
      const forward = handler.postMessage.bind(handler);
      try { handler.postMessage = (m) => m.cmd === "plugin:opener|open_url" ? (opened.push(m.args.url), Promise.resolve({ok: true, value: null})) : forward(m); } catch (e) {}
      window.addEventListener("click", (e) => e.preventDefault());
      const cases = [
        ["https://example.invalid/a", "_blank", {}, true],
        ["https://example.invalid/b", "", {}, false],
        ["https://example.invalid/c", "", {ctrlKey: true}, true],
        ["https://example.invalid/d", "", {shiftKey: true}, true],
        ["https://example.invalid/e", "_blank", {altKey: true}, false],
        ["https://example.invalid/f", "_blank", {metaKey: true}, false],
        ["https://example.invalid/g", "_blank", {button: 1}, false],
        ["/user/member", "_blank", {}, false],
        ["ftp://example.invalid/h", "_blank", {}, false],
        ["mailto:kefu@example.invalid", "_blank", {}, true],
        ["tel:10086", "_blank", {}, true],
        ["https://example.invalid/i", "_blank", {handled: true}, false],
        [null, "_blank", {}, false],
      ];
      const outcomes = [];
      for (const [href, target, options, expected] of cases) {
        const a = document.createElement("a");
        if (href) a.href = href;
        a.target = target;
        const inner = document.createElement("span");
        a.appendChild(inner);
        document.body.appendChild(a);
        if (options.handled) a.addEventListener("click", (e) => e.preventDefault());
        const event = new MouseEvent("click", Object.assign({bubbles: true, cancelable: true, button: 0}, options));
        const before = opened.length;
        inner.dispatchEvent(event);
        outcomes.push({href, expected, taken: opened.length > before, url: opened[before] || null});
        a.remove();
      }
      return outcomes;
    })())");
  for (const auto& link : links) {
    EXPECT_EQ(link["taken"], link["expected"]) << link;
    if (link["expected"] == true) {
      EXPECT_EQ(link["url"], link["href"]) << link;
    }
  }

  // A frame of another origin inside the app's page does not load at all (it would post with
  // the top document's origin).
  EXPECT_EQ(agent.value("main", R"((async () => {
      const frame = document.createElement("iframe");
      frame.src = AGENT + "/foreign";
      document.body.appendChild(frame);
      await sleep(1500);
      return "added";
    })())"),
            "added");
  EXPECT_EQ(agent.next_result("foreign", 3s), (json{{"timeout", "foreign"}}));

  // A page of another origin never replaces the app's page.
  agent.run("main", "setTimeout(() => { location.href = AGENT + '/foreign'; }, 50); 'navigating'");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(agent.value("main", "location.href"), "ludora://localhost/");
  EXPECT_EQ(agent.hits("/foreign"), 0);
  EXPECT_EQ(agent.next_result("foreign", 1s), (json{{"timeout", "foreign"}}));
}

// A program that leaves a mark when it runs, and a default browser that notes what it was given.
struct Witnesses {
  explicit Witnesses(const Home& home)
      : marker(home / "work/marker.sh"), mark(home / "work/ran"), opened(home / "work/opened") {
    std::ofstream(marker) << "#!/bin/sh\ntouch '" << mark.string() << "'\n";
    fs::permissions(marker, fs::perms::owner_all);
    const fs::path browser = home / "work/browser.sh";
    std::ofstream(browser) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(browser, fs::perms::owner_all);
    fs::create_directories(home / "data/applications");
    std::ofstream(home / "data/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=recorder\nExec=" << browser.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(home / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=recorder.desktop\nx-scheme-handler/https=recorder.desktop\n";
  }
  std::vector<std::string> opened_urls() const {
    std::vector<std::string> urls;
    std::istringstream lines(read_text(opened));
    for (std::string line; std::getline(lines, line);) urls.push_back(line);
    return urls;
  }
  fs::path marker, mark, opened;
};

// The main window up, with the agent page in it; its position on the screen.
XWindow main_window_up(Agent& agent, Process& shell_process) {
  EXPECT_EQ(agent.value("main", "call('set_complete', {task: 'frontend'})"), json());
  EXPECT_TRUE(wait_until([&] { return only_window_is(shell_process.pid(), 1300, 870); }, 30s)) << shell_process.err();
  std::this_thread::sleep_for(500ms);
  return one_window(shell_process.pid()).value_or(XWindow{});
}

void click_at(const XWindow& window, int x, int y) {
  shell("xdotool mousemove " + std::to_string(window.x + x) + " " + std::to_string(window.y + y) +
        " sleep 0.2 click 1");
}

// A fixed element at (100, 200) of the page, 400 × 60, built from html.
std::string place(const std::string& html) {
  return "(() => { const box = document.createElement('div'); box.style.cssText = "
         "'position:fixed;left:100px;top:200px;width:400px;height:60px;z-index:9;background:#fff';"
         "box.innerHTML = " +
         json(html).dump() +
         "; document.body.appendChild(box); "
         "box.firstElementChild.style.cssText = 'display:block;width:100%;height:100%;font-size:30px'; return "
         "'placed'; })()";
}

TEST(Shell, AppWindowsNeverLeaveTheOwnOrigin) {
  Home home;
  Agent agent;
  Witnesses witnesses(home);
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  const XWindow window = main_window_up(agent, shell_process);
  const std::string away = agent.url() + "/away?marker=" + witnesses.marker.string();

  // A plain link the user follows to the web opens in the default browser, not in the window.
  EXPECT_EQ(agent.value("main", place("<a href=\"" + away + "\">away</a>")), "placed");
  click_at(window, 300, 230);
  EXPECT_TRUE(wait_until([&] { return !witnesses.opened_urls().empty(); }, 10s));
  EXPECT_EQ(witnesses.opened_urls(), std::vector<std::string>{away});

  // A script's navigation, a form's and one to another scheme go nowhere.
  agent.run("main", "setTimeout(() => { location.href = " + json(away).dump() + "; }, 50); 'leaving'");
  std::this_thread::sleep_for(1500ms);
  agent.run(
      "main",
      "(() => { const f = document.createElement('form'); f.action = " + json(away).dump() +
          "; f.method = 'post'; document.body.appendChild(f); setTimeout(() => f.submit(), 50); return 'sent'; })()");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(agent.value("main", "document.querySelector('a').href = 'file:///etc/hostname'; 'changed'"), "changed");
  click_at(window, 300, 230);
  std::this_thread::sleep_for(1500ms);

  EXPECT_EQ(agent.value("main", "location.href"), "ludora://localhost/");
  EXPECT_EQ(agent.hits("/away"), 0);
  EXPECT_EQ(agent.hits("/bounce"), 0);
  EXPECT_EQ(witnesses.opened_urls().size(), 1u);
  EXPECT_FALSE(fs::exists(witnesses.mark));
}

TEST(Shell, OnlyTheTopDocumentOfAnOwnPageReachesTheBridge) {
  Home home;
  Agent agent;
  Witnesses witnesses(home);
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  // Each frame reports what it reached; a frame that never reports did not load at all.
  const std::string probe =
      "<script>const tryCall = (where) => { try { return where.webkit.messageHandlers.ludora.postMessage("
      "{cmd: 'start_procedure', args: {path: '" +
      witnesses.marker.string() +
      "'}}).then((r) => 'answered ' + JSON.stringify(r), "
      "(e) => 'refused ' + e); } catch (error) { return Promise.resolve('unreachable: ' + error); } };"
      "Promise.all([tryCall(window), tryCall(parent)]).then((reached) => fetch('" +
      agent.url() + "/result?who=frame', {method: 'POST', body: JSON.stringify({reached})}));</script>";
  const json added = agent.value("main", "(async () => { const probe = " + json(probe).dump() + R"(;
      const frames = [
        ["src", "data:text/html," + encodeURIComponent(probe)],
        ["srcdoc", probe, "allow-scripts"],
        ["src", AGENT + "/foreign"],
      ];
      for (const [attribute, value, sandbox] of frames) {
        const frame = document.createElement("iframe");
        if (sandbox) frame.setAttribute("sandbox", sandbox);
        frame[attribute] = value;
        document.body.appendChild(frame);
      }
      await sleep(2500);
      return frames.length;
    })())");
  EXPECT_EQ(added, 3);
  std::this_thread::sleep_for(1s);
  for (json report = agent.next_result("frame", 1s); !report.contains("timeout");
       report = agent.next_result("frame", 1s)) {
    for (const auto& reached : report["reached"])
      EXPECT_THAT(reached.get<std::string>(), testing::StartsWith("unreachable")) << report;
  }
  EXPECT_EQ(agent.next_result("foreign", 1s), (json{{"timeout", "foreign"}}));
  EXPECT_FALSE(fs::exists(witnesses.mark));
  // The top document itself still calls.
  EXPECT_TRUE(agent.value("main", "call('get_recent_game')").is_string());
}

// What channel 41 brings within 4 s to the main window's current document, which registers the
// id again: a channel of a document that went away must reach nothing in the next one.
json received_on_reused_channel(Agent& agent) {
  return agent.value("main", R"((async () => {
      __LUDORA__.channels[41] = true;
      await sleep(4000);
      return received[41] || [];
    })())");
}

TEST(Shell, ChannelMessagesReachOnlyTheDocumentThatCalled) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  // The download's page starts it and goes away; the next page registers the same channel id.
  EXPECT_EQ(agent.value("main", R"((() => {
      __LUDORA__.channels[41] = true;
      call("download", {url: AGENT + "/slow.bin", file: "slow.zip", model: "1", onEvent: {__ludoraChannel: 41}});
      setTimeout(() => location.reload(), 600);
      return "started";
    })())"),
            "started");
  std::this_thread::sleep_for(2s);  // the next script must find the next document
  const json later = received_on_reused_channel(agent);
  EXPECT_EQ(later, json::array()) << later;
  EXPECT_GE(agent.hits("/slow.bin"), 1);
}

// The web processes the program started: its children that run WebKitWebProcess.
std::vector<pid_t> web_processes(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat, program;
    try {
      stat = read_text(entry.path() / "stat");
      program = read_text(entry.path() / "cmdline").c_str();
    } catch (const std::ios_base::failure&) {
      continue;  // it ended meanwhile
    }
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    pid_t parent_pid = 0;
    fields >> state >> parent_pid;
    if (parent_pid == parent && program.ends_with("/WebKitWebProcess")) found.push_back(std::stoi(name));
  }
  return found;
}

void kill_web_processes(Process& shell_process) {
  std::vector<pid_t> killed;
  ASSERT_TRUE(wait_until([&] { return !(killed = web_processes(shell_process.pid())).empty(); }, 20s))
      << shell("ps -o pid,ppid,args --ppid " + std::to_string(shell_process.pid()));
  for (pid_t pid : killed) ASSERT_EQ(kill(pid, SIGKILL), 0);
}

// Kills the web processes and waits for the pages named to load again: the next script must
// find the document that took the dead one's place.
void kill_web_processes(Process& shell_process, Agent& agent, const std::vector<std::string>& pages) {
  std::vector<int> known;
  for (const auto& who : pages) known.push_back(agent.documents(who));
  kill_web_processes(shell_process);
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_TRUE(agent.await_document(pages[i], known[i])) << pages[i] << " is not loaded again";
}

std::vector<std::string> death_lines(const Home& home) {
  std::vector<std::string> lines;
  std::istringstream log(read_text(home.app_data() / "logs" / "TevrinLudora.log"));
  for (std::string line; std::getline(log, line);) {
    if (line.find("页面进程已结束") != std::string::npos) lines.push_back(line.substr(line.find("] ") + 2));
  }
  return lines;
}

// Both windows outlive their web process: each page loads again where it was (its route, the
// theme in its local storage, the member's token in the settings file) and its commands work,
// a channel of the dead document finds nothing in the one that replaces it, and the log says
// what happened.
TEST(Shell, WindowsLoadTheirPagesAgainWhenTheirWebProcessDies) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main,splash"), "shell");
  EXPECT_EQ(agent.value("splash", "location.pathname"), "/splashscreen");
  EXPECT_EQ(agent.value("main", R"((async () => {
      window.beforeDeath = true;
      history.pushState({}, "", "/user/member");
      localStorage.setItem("heroui-theme", "light");
      const rid = await call("plugin:store|load", {path: "config.dat"});
      await call("plugin:store|set", {rid, key: "user", value: {token: "member token"}});
      await call("plugin:store|save", {rid});
      __LUDORA__.channels[41] = true;
      call("download", {url: AGENT + "/slow.bin", file: "slow.zip", model: "1", onEvent: {__ludoraChannel: 41}});
      return "started";
    })())"),
            "started");
  ASSERT_TRUE(wait_until([&] { return agent.hits("/slow.bin") >= 1; }, 20s));
  kill_web_processes(shell_process, agent, {"main", "splash"});

  EXPECT_EQ(agent.value("main", R"((async () => {
      const rid = await call("plugin:store|load", {path: "config.dat"});
      return [typeof window.beforeDeath, location.pathname, localStorage.getItem("heroui-theme"),
              await call("plugin:store|get", {rid, key: "user"}), typeof await call("get_recent_game")];
    })())"),
            json::parse(R"(["undefined", "/user/member", "light", {"token": "member token"}, "string"])"));
  EXPECT_EQ(agent.value("splash", "location.pathname"), "/splashscreen");
  const json later = received_on_reused_channel(agent);
  EXPECT_EQ(later, json::array()) << later;
  EXPECT_TRUE(shell_process.running());
  const auto lines = death_lines(home);
  EXPECT_THAT(lines, Contains("页面进程已结束（崩溃）: ludora://localhost/user/member，重新加载页面"));
  EXPECT_THAT(lines, Contains("页面进程已结束（崩溃）: ludora://localhost/splashscreen，重新加载页面"));
}

// A page whose web process dies a third time within the minute is not loaded again unasked: a
// dialog over its window asks, and its default loads the page again. Dying again soon asks at
// once, and "退出程序" ends the program with 0. The hand-over is never made again.
TEST(Shell, APageThatKeepsDyingIsNotLoadedInALoopButAsksTheMember) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  const XWindow main = main_window_up(agent, shell_process);
  const auto dialog = [&] {
    std::optional<XWindow> found;
    wait_until(
        [&] {
          for (const auto& w : visible_windows(shell_process.pid())) {
            if (w.id != main.id) found = w;
          }
          return found.has_value();
        },
        20s);
    return found;
  };
  const auto press_in = [](const XWindow& window, const std::string& keys) {
    shell("xdotool windowactivate --sync " + window.id + " sleep 0.3 key --clearmodifiers " + keys);
  };
  for (int death = 1; death <= 2; ++death) {
    EXPECT_EQ(agent.value("main", "window.beforeDeath = true"), true);
    kill_web_processes(shell_process, agent, {"main"});
    EXPECT_EQ(agent.value("main", "typeof window.beforeDeath"), "undefined") << death;
  }
  EXPECT_EQ(agent.value("main", "window.beforeDeath = true"), true);
  kill_web_processes(shell_process);
  const auto asking = dialog();
  ASSERT_TRUE(asking) << describe(visible_windows(shell_process.pid()));
  screenshot("page-keeps-dying");
  EXPECT_TRUE(web_processes(shell_process.pid()).empty()) << "no page is loaded again unasked";
  const auto lines = death_lines(home);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "页面进程已结束（崩溃）: ludora://localhost/，接连结束，询问是否重新加载");

  // "重新加载", the default: the page is back, the main window still the only one on screen.
  press_in(*asking, "Return");
  EXPECT_EQ(agent.value("main", "typeof window.beforeDeath"), "undefined");
  EXPECT_EQ(agent.value("main", "call('set_complete', {task: 'frontend'})"), json());
  EXPECT_TRUE(only_window_is(shell_process.pid(), 1300, 870)) << describe(visible_windows(shell_process.pid()));

  kill_web_processes(shell_process);
  const auto again = dialog();
  ASSERT_TRUE(again);
  press_in(*again, "shift+Tab Return");
  EXPECT_EQ(shell_process.wait(20s), std::optional<int>(0)) << shell_process.err();
}

TEST(Shell, PagesWriteTheClipboardOnThePressAndReadItOnlyFromThePaste) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  const XWindow window = main_window_up(agent, shell_process);
  // No script reads it, nor writes it unasked.
  EXPECT_EQ(agent.value("main", "outcome(navigator.clipboard.writeText('unasked')).then((o) => o.ok)"), false);
  EXPECT_EQ(agent.value("main", "outcome(navigator.clipboard.readText()).then((o) => o.ok)"), false);
  EXPECT_EQ(agent.value("main", "document.execCommand('paste')"), false);

  // The user's press copies: the gift code reaches the system clipboard.
  EXPECT_EQ(agent.value("main", place("<button>copy</button>") + R"(, (window.copied = null),
      document.body.lastElementChild.firstElementChild.addEventListener('click', () => {
        window.copied = outcome(navigator.clipboard.writeText('GIFT-2026-礼包'));
      }), 'ready')"),
            "ready");
  click_at(window, 300, 230);
  EXPECT_EQ(agent.value("main",
                        "(async () => { for (let i = 0; i < 50 && !window.copied; i++) await sleep(50); return (await "
                        "window.copied).ok; })()"),
            true);
  EXPECT_EQ(agent.value("main", "outcome(navigator.clipboard.readText()).then((o) => o.ok)"), false);

  // The user's paste reads it.
  EXPECT_EQ(agent.value("main", place("<textarea id=\"pasted\"></textarea>")), "placed");
  click_at(window, 300, 230);
  shell("xdotool key ctrl+v");
  EXPECT_TRUE(wait_until(
      [&] { return agent.value("main", "document.getElementById('pasted').value") == "GIFT-2026-礼包"; }, 5s));
}

TEST(Shell, WithoutItsFrameFilterTheProgramDoesNotStart) {
  Home home;
  Agent agent;
  // A file where the compiled filters must go.
  fs::create_directories(home.app_data() / "webview");
  std::ofstream(home.app_data() / "webview" / "filters") << "not a folder";
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
  EXPECT_EQ(shell_process.wait(30s), std::optional<int>(1));
  EXPECT_THAT(shell_process.err(), HasSubstr("frame filter: "));
  EXPECT_TRUE(visible_windows(shell_process.pid()).empty());
}

// The pid of a process that has ended.
pid_t ended_pid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(Shell, TerminationSignalsEndTheRunAsTheTraysQuitDoes) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    Home home;
    // A run that died left its tray icon file; one of a run that goes on is not ours to remove.
    const fs::path runtime = home / "run/tevrin-Ludora";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path stale = runtime / ("tevrin-Ludora-tray-" + std::to_string(ended_pid()) + ".png");
    const fs::path alive = runtime / ("tevrin-Ludora-tray-" + std::to_string(getpid()) + ".png");
    std::ofstream(stale) << "png";
    std::ofstream(alive) << "png";

    Agent agent;
    Process shell_process(TEST_SHELL, home, agent_env(agent, "main"), "shell");
    const fs::path own_icon = runtime / ("tevrin-Ludora-tray-" + std::to_string(shell_process.pid()) + ".png");
    ASSERT_TRUE(wait_until([&] { return fs::exists(own_icon); }, 30s)) << shell_process.err();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(alive));

    // A change whose delayed save is still waiting when the signal comes.
    EXPECT_EQ(agent.value("main", R"((async () => {
        const rid = await call("plugin:store|load", {path: "config.dat"});
        await call("plugin:store|set", {rid, key: "user", value: {token: "set just before"}});
        return "set";
      })())"),
              "set");
    ASSERT_EQ(kill(shell_process.pid(), signal_number), 0);
    EXPECT_EQ(shell_process.wait(20s), std::optional<int>(0)) << shell_process.err();

    const json config = json::parse(read_text(home.app_data() / "config.dat"), nullptr, false);
    EXPECT_EQ(config["user"], (json{{"token", "set just before"}})) << config;
    EXPECT_TRUE(config["gamePath"].contains("path")) << config;
    EXPECT_FALSE(fs::exists(own_icon)) << "the run removes its own tray icon file as it ends";
  }
}

TEST(Launcher, DesktopLauncherNamesItsInstalledIconAndSigtermEndsTheRun) {
  Home home;
  Process launcher(LAUNCHER, home, {}, "launcher");
  const fs::path entry = home / "home/Desktop/TevrinLudora.desktop";
  ASSERT_TRUE(wait_until([&] { return fs::exists(entry); }, 40s)) << launcher.err();
  EXPECT_EQ(
      shell("desktop-file-validate '" + entry.string() + "' 2>&1 | grep -v 'looks the same as that of key \"Name\"'"),
      "");
  EXPECT_THAT(read_text(entry), HasSubstr("\nIcon=tevrin-Ludora\n"));
  const fs::path icon = home / "data/icons/hicolor/32x32/apps/tevrin-Ludora.png";
  ASSERT_TRUE(fs::exists(icon));
  EXPECT_EQ(read_text(icon).substr(1, 3), "PNG");

  ASSERT_EQ(kill(launcher.pid(), SIGTERM), 0);
  EXPECT_EQ(launcher.wait(20s), std::optional<int>(0)) << launcher.err();
  EXPECT_TRUE(json::parse(read_text(home.app_data() / "config.dat"), nullptr, false).contains("gamePath"));
}

// True when the process catches the signal (its status lists the handlers it installed).
bool catches(pid_t pid, int signal_number) {
  std::smatch m;
  const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
  if (!std::regex_search(status, m, std::regex(R"(SigCgt:\s*([0-9a-f]+))"))) return false;
  return ((std::stoull(m[1], nullptr, 16) >> (signal_number - 1)) & 1) != 0;
}

// A termination request in the first moments of the start, before the launcher has taken its
// instance guard or built a window, ends the run as a later one does.
TEST(Launcher, TerminationRequestDuringTheStartEndsTheRunWithZero) {
  Home home;
  Process launcher(LAUNCHER, home, {}, "launcher");
  const fs::path lock = home / "run/tevrin-Ludora/tevrin-Ludora.lock";
  ASSERT_TRUE(wait_until([&] { return catches(launcher.pid(), SIGTERM) || !launcher.running(); }, 30s, 1ms));
  EXPECT_FALSE(fs::exists(lock)) << "the request is watched only once the instance guard is taken";
  ASSERT_EQ(kill(launcher.pid(), SIGTERM), 0);
  EXPECT_EQ(launcher.wait(30s), std::optional<int>(0)) << launcher.err();
}

TEST(Shell, SplashPageIsRefusedPlugins) {
  Home home;
  Agent agent;
  Process shell_process(TEST_SHELL, home, agent_env(agent, "main,splash"), "shell");
  EXPECT_EQ(agent.run("splash", "outcome(call('plugin:store|load', {path: 'config.dat'}))")["value"],
            (json{{"ok", false}, {"error", "plugin:store|load not allowed on window splashscreen"}}));
  EXPECT_TRUE(agent.value("splash", "call('get_recent_game')").is_string());
  EXPECT_TRUE(agent.value("main", "call('plugin:store|load', {path: 'config.dat'})").is_number());
}

}  // namespace

namespace {

TEST(Launcher, TrayMenuHoldsItsItemsAndQuitEndsTheProgram) {
  Home home;
  Process launcher(LAUNCHER, home, {}, "launcher");
  std::vector<std::pair<int, std::string>> items;
  ASSERT_TRUE(wait_until([&] { return (items = tray_items()).size() == 3; }, 30s)) << launcher.err();
  EXPECT_EQ(items[0].second, "关于");
  EXPECT_EQ(items[1].second, "显示Ludora");
  EXPECT_EQ(items[2].second, "退出Ludora");

  click_tray_item(items[0].first);
  EXPECT_TRUE(wait_until([&] { return launcher.out().find("关于 menu item was clicked\n") != std::string::npos; }, 5s))
      << launcher.out();
  EXPECT_TRUE(launcher.running());

  // "显示Ludora" brings the main window up.
  click_tray_item(items[1].first);
  EXPECT_TRUE(wait_until(
      [&] {
        for (const auto& w : visible_windows(launcher.pid())) {
          if (w.width == 1300 && w.height == 870) return true;
        }
        return false;
      },
      10s));

  click_tray_item(items[2].first);
  EXPECT_EQ(launcher.wait(10s), std::optional<int>(0)) << launcher.err();
}

}  // namespace
