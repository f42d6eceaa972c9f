// The setup step, the tray's handler and the window operations, over windows that keep their
// state and can be told to fail.
#include "shell/setup_step.h"

#include <atomic>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/window_commands.h"
#include "support/app_fixture.h"

namespace ludora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A main window with minimised and maximised states; any operation can be made to fail.
class StatefulWindow final : public platform::Window {
 public:
  // calls records only operations that succeeded. failing names the operations to refuse, and a
  // refused operation changes no state.
  bool minimized = false;
  bool maximized = false;
  std::set<std::string> failing;
  std::vector<std::string> calls;

  // The state queries can fail but are never recorded, so calls lists only the changing
  // operations.
  Result<bool> is_minimized() override {
    if (failing.count("is_minimized")) return Error{"state unknown"};
    return minimized;
  }
  Result<void> minimize() override {
    return step("minimize", [&] { minimized = true; });
  }
  Result<void> unminimize() override {
    return step("unminimize", [&] { minimized = false; });
  }
  Result<bool> is_maximized() override {
    if (failing.count("is_maximized")) return Error{"state unknown"};
    return maximized;
  }
  Result<void> maximize() override {
    return step("maximize", [&] { maximized = true; });
  }
  Result<void> unmaximize() override {
    return step("unmaximize", [&] { maximized = false; });
  }
  Result<void> center() override {
    return step("center", [] {});
  }
  Result<void> show() override {
    return step("show", [] {});
  }
  Result<void> set_focus() override {
    return step("set_focus", [] {});
  }
  Result<void> close() override {
    return step("close", [] {});
  }

 private:
  // A refused step returns an Error before recording the call or running the change, so both calls
  // and state stay as they were.
  template <class Fn>
  Result<void> step(const std::string& name, Fn change) {
    if (failing.count(name)) return Error{"refused"};
    calls.push_back(name);
    change();
    return {};
  }
};

// Only the label "main" resolves; with has_main false, even that lookup returns nullptr.
class OneWindow final : public platform::WindowSystem {
 public:
  StatefulWindow main;
  bool has_main = true;
  platform::Window* window(std::string_view label) override { return label == "main" && has_main ? &main : nullptr; }
};

// exit only records codes, so paths that request an exit can be checked without ending the test
// process. Members initialise in declaration order, so dir exists before stores uses its path, and
// app is built last from the members it refers to.
struct WindowRig {
  test::TempDir dir;
  Runtime runtime{1, 1};
  SettingsStores stores{dir.path()};
  OneWindow windows;
  std::vector<int> exits;
  App app{
      .runtime = runtime, .stores = stores, .windows = &windows, .exit = [this](int code) { exits.push_back(code); }};
};

// The second call finds the window already minimised and issues no second minimize; both calls
// answer null.
TEST(WindowCommands, MinimiseOnlyWhatIsNotMinimised) {
  WindowRig rig;
  EXPECT_EQ(window_minimize(rig.app), Answer::null());
  EXPECT_EQ(window_minimize(rig.app), Answer::null());
  EXPECT_THAT(rig.windows.main.calls, ElementsAre("minimize"));
}

// Each call reads is_maximized and does the opposite, so two calls return the window to its first
// state.
TEST(WindowCommands, MaximiseTogglesBetweenMaximisedAndRestored) {
  WindowRig rig;
  EXPECT_EQ(window_maximize(rig.app), Answer::null());
  EXPECT_TRUE(rig.windows.main.maximized);
  EXPECT_EQ(window_maximize(rig.app), Answer::null());
  EXPECT_FALSE(rig.windows.main.maximized);
  EXPECT_THAT(rig.windows.main.calls, ElementsAre("maximize", "unmaximize"));
}

// Closing never touches the window; it only asks for an exit with code 0.
TEST(WindowCommands, CloseRequestsExitWithCodeZero) {
  WindowRig rig;
  EXPECT_EQ(window_close(rig.app), Answer::null());
  EXPECT_THAT(rig.exits, ElementsAre(0));
  EXPECT_THAT(rig.windows.main.calls, IsEmpty());
}

// The order is unminimize, center, show, set_focus, and unminimize comes only when the window
// reports being minimised.
TEST(WindowCommands, ShowRestoresCentresShowsAndFocuses) {
  WindowRig minimized;
  minimized.windows.main.minimized = true;
  show_main_window(minimized.app);
  EXPECT_THAT(minimized.windows.main.calls, ElementsAre("unminimize", "center", "show", "set_focus"));

  // An unreadable state counts as not minimised.
  WindowRig unknown;
  unknown.windows.main.minimized = true;
  unknown.windows.main.failing = {"is_minimized"};
  show_main_window(unknown.app);
  EXPECT_THAT(unknown.windows.main.calls, ElementsAre("center", "show", "set_focus"));
}

// Each refused operation ends the process with exit code 1 and writes its own message to standard
// error. The std::exit(0) after run turns a path that does not stop into the wrong exit code.
TEST(WindowCommandsDeathTest, AFailedOperationStopsTheProgramWithItsMessage) {
  struct Case {
    std::string failing;
    bool minimized;
    bool maximized;
    std::function<void(App&)> run;
    std::string message;
  };
  // The starting states steer each call to the failing operation: maximised for unmaximize,
  // minimised for unminimize.
  const std::vector<Case> cases = {
      {"is_minimized", false, false, [](App& a) { window_minimize(a); }, "获取窗口最小化状态失败！: state unknown"},
      {"minimize", false, false, [](App& a) { window_minimize(a); }, "最小化窗口失败！: refused"},
      {"maximize", false, false, [](App& a) { window_maximize(a); }, "设置窗口最大化失败！: refused"},
      {"unmaximize", false, true, [](App& a) { window_maximize(a); }, "取消窗口最大化失败！: refused"},
      {"unminimize", true, false, [](App& a) { show_main_window(a); }, "取消最小化失败: refused"},
      {"center", false, false, [](App& a) { show_main_window(a); }, "窗口居中失败: refused"},
      {"show", false, false, [](App& a) { show_main_window(a); }, "显示窗口失败!: refused"},
      {"set_focus", false, false, [](App& a) { show_main_window(a); }, "设置窗口聚焦失败!: refused"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          WindowRig rig;
          rig.windows.main.failing = {c.failing};
          rig.windows.main.minimized = c.minimized;
          rig.windows.main.maximized = c.maximized;
          c.run(rig.app);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.message)
        << c.failing;
  }
  // A missing main window also ends the process with code 1; the empty pattern accepts any
  // message.
  EXPECT_EXIT(
      {
        WindowRig rig;
        rig.windows.has_main = false;
        window_minimize(rig.app);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

// The ids are what the handler matches; for the last two items they differ from the displayed
// text.
TEST(Tray, MenuHoldsItsThreeItemsInOrder) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& item : tray_menu()) items.emplace_back(item.id, item.text);
  EXPECT_THAT(items, ElementsAre(std::pair<std::string, std::string>{"关于", "关于"},
                                 std::pair<std::string, std::string>{"显示", "显示Ludora"},
                                 std::pair<std::string, std::string>{"退出", "退出Ludora"}));
}

// Only exact ids act. The first item prints one line to standard output and touches neither the
// window nor exit.
TEST(Tray, EachIdentifierRunsItsActionAndOthersNothing) {
  {
    WindowRig rig;
    ::testing::internal::CaptureStdout();
    on_tray_menu_event(rig.app, "关于");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "关于 menu item was clicked\n");
    EXPECT_THAT(rig.windows.main.calls, IsEmpty());
    EXPECT_THAT(rig.exits, IsEmpty());
  }
  {
    WindowRig rig;
    rig.windows.main.minimized = true;
    on_tray_menu_event(rig.app, "显示");
    EXPECT_THAT(rig.windows.main.calls, ElementsAre("unminimize", "center", "show", "set_focus"));
  }
  {
    WindowRig rig;
    on_tray_menu_event(rig.app, "退出");
    EXPECT_THAT(rig.exits, ElementsAre(0));
  }
  // Display texts, an empty id, a lowercase word and an id with a trailing space all do nothing at
  // all.
  for (std::string_view other : {"退出Ludora", "显示Ludora", "", "quit", "退出 "}) {
    WindowRig rig;
    ::testing::internal::CaptureStdout();
    on_tray_menu_event(rig.app, other);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << other;
    EXPECT_THAT(rig.windows.main.calls, IsEmpty()) << other;
    EXPECT_THAT(rig.exits, IsEmpty()) << other;
  }
}

// ensure_dir succeeds when anything exists at the path and creates missing nested folders. It
// fails when a parent is a file.
TEST(EnsureDir, CreatesOnlyWhatIsMissing) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "present");
  test::write_file(dir / "present" / "keep.txt", "x");
  test::write_file(dir / "a-file", "content");

  EXPECT_TRUE(ensure_dir(dir / "present").ok());
  EXPECT_EQ(test::read_file(dir / "present" / "keep.txt"), "x");
  // Something at the path counts, a file too: it stays a file.
  EXPECT_TRUE(ensure_dir(dir / "a-file").ok());
  EXPECT_EQ(test::read_file(dir / "a-file"), "content");
  EXPECT_TRUE(ensure_dir(dir / "new" / "deep" / "folder").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new" / "deep" / "folder"));
  // A parent that is a file cannot hold a folder.
  EXPECT_FALSE(ensure_dir(dir / "a-file" / "inside").ok());
}

// An App whose config.dat names the game directory, and a tray that records what it was given.
struct SetupRig {
  test::TempDir dir;
  Runtime runtime{1, 1};
  SettingsStores stores{dir.path()};
  OneWindow windows;
  App app{.runtime = runtime, .stores = stores, .windows = &windows, .exit = [](int) {}};
  std::vector<platform::TrayItem> tray_items;
  std::function<void(std::string)> tray_handler;
  std::atomic<bool> task_ran{false};

  // Stores the given text as gamePath's path in config.dat; setup_app appends its folder names to
  // this text.
  explicit SetupRig(const std::string& game_root) {
    test::write_file(dir / "config.dat", nlohmann::json{{"gamePath", {{"path", game_root}}}}.dump());
  }
  // Records the items and handler the tray receives and returns the given outcome, which is
  // success by default.
  TrayBuilder tray(Result<void> outcome = {}) {
    return [this, outcome](std::vector<platform::TrayItem> items, std::function<void(std::string)> handler) {
      tray_items = std::move(items);
      tray_handler = std::move(handler);
      return outcome;
    };
  }
  // A plain coroutine function: a capturing lambda coroutine would outlive its closure.
  static Task<void> mark(std::atomic<bool>* ran) {
    *ran = true;
    co_return;
  }
  // The lambda returns the coroutine from mark rather than being one, so the coroutine does not
  // depend on the closure's lifetime.
  StartupTask task() {
    return [this](App&) { return mark(&task_ran); };
  }
  // Polls up to 500 times at 10 ms intervals, about five seconds, since the task may finish after
  // setup_app returns.
  void wait_for_task() {
    for (int i = 0; i < 500 && !task_ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

TEST(SetupApp, CreatesTheFoldersBuildsTheTrayAndStartsTheTask) {
  test::TempDir games;
  const std::string root = (games / "Ludora").string() + "/";
  SetupRig rig(root);
  setup_app(rig.app, rig.tray(), rig.task());
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_TRUE(std::filesystem::is_directory(root + "game"));
  EXPECT_TRUE(std::filesystem::is_directory(root + "tool"));
  ASSERT_EQ(rig.tray_items.size(), 3u);
  EXPECT_EQ(rig.tray_items[2].id, "退出");
  rig.wait_for_task();
  EXPECT_TRUE(rig.task_ran);

  // The handler given to the tray is the menu's: the show item shows the main window.
  rig.tray_handler("显示");
  // The window is not minimised here, so no unminimize precedes the other three calls.
  EXPECT_THAT(rig.windows.main.calls, ElementsAre("center", "show", "set_focus"));

  // A second start finds everything in place.
  test::write_file(root + "game/marker", "m");
  // A second setup over existing folders leaves their contents untouched.
  SetupRig again(root);
  setup_app(again.app, again.tray(), again.task());
  EXPECT_EQ(test::read_file(root + "game/marker"), "m");
}

// "Games" plus the names gives "Gamesgame" and "Gamestool" beside it, not subfolders inside it.
TEST(SetupApp, AppendsTheFolderNamesToTheStoredTextAsItStands) {
  test::TempDir games;
  const std::string root = (games / "Games").string();  // no final separator
  SetupRig rig(root);
  setup_app(rig.app, rig.tray(), rig.task());
  EXPECT_TRUE(std::filesystem::is_directory(root + "game"));
  EXPECT_TRUE(std::filesystem::is_directory(root + "tool"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root) / "game"));
}

TEST(SetupAppDeathTest, StopsBeforeTheTrayAndTheTaskWhenSomethingFails) {
  test::TempDir games;
  test::write_file(games / "blocker", "file");
  // A path under a regular file cannot be created, so setup ends with code 1 and a message naming
  // the full stored path.
  const std::string under_file = (games / "blocker").string() + "/Ludora/";
  EXPECT_EXIT(
      {
        SetupRig rig(under_file);
        setup_app(rig.app, rig.tray(), rig.task());
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "^创建目录失败!: /.*/blocker/Ludora/: Not a directory\n$");

  // A file where the game folder belongs: ensure_dir accepts it, the tool folder still comes.
  const std::string root = (games / "Ludora").string() + "/";
  std::filesystem::create_directories(root);
  // A file sits where the game folder belongs; ensure_dir accepts it, so setup goes on to create
  // the tool folder.
  test::write_file(root + "game", "not a folder");
  {
    SetupRig rig(root);
    setup_app(rig.app, rig.tray(), rig.task());
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "game"));
    EXPECT_TRUE(std::filesystem::is_directory(root + "tool"));
  }

  // The anchored pattern leaves no room for "task started", so a failed tray ends the process
  // before the task starts. The 200 ms sleep gives a wrongly started task time to print.
  EXPECT_EXIT(
      {
        SetupRig rig(root);
        setup_app(rig.app, rig.tray(Error{"no tray host"}), [](App&) -> Task<void> {
          std::fputs("task started\n", stderr);
          co_return;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "^初始化Ludora配置失败!: no tray host\n$");
}

}  // namespace
}  // namespace ludora
