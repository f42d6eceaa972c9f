#pragma once
// What the end-to-end tests share: fresh home folders, processes, the windows on the virtual
// display, screenshots, the log line form and the tray's menu on the session bus.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A crash of the test program itself leaves its stack in the test's output.
inline void report_crash(int signal_number) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}
inline const bool crash_report_installed = [] {
  // The first backtrace loads the unwinder, which must not happen inside the handler.
  void* frame = nullptr;
  backtrace(&frame, 1);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGABRT}) signal(signal_number, report_crash);
  return true;
}();

inline const std::string window_title = "TevrinLudora(ludora.localhost)";

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       std::chrono::milliseconds step = 50ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(step);
  }
  return done();
}

// A fresh home with its own XDG folders, removed at the end.
class Home {
 public:
  Home() {
    std::random_device seed;
    root_ = fs::temp_directory_path() / ("ludora-e2e-" + std::to_string(seed()) + std::to_string(seed()));
    for (const char* sub : {"home", "data", "config", "cache", "state", "run", "work"})
      fs::create_directories(root_ / sub);
    fs::permissions(root_ / "run", fs::perms::owner_all);
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path operator/(const std::string& sub) const { return root_ / sub; }
  fs::path app_data() const { return root_ / "data" / "tevrin-Ludora"; }
  std::vector<std::string> environment() const {
    return {"HOME=" + (root_ / "home").string(),
            "XDG_DATA_HOME=" + (root_ / "data").string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(),
            "XDG_CACHE_HOME=" + (root_ / "cache").string(),
            "XDG_STATE_HOME=" + (root_ / "state").string(),
            "XDG_RUNTIME_DIR=" + (root_ / "run").string()};
  }

 private:
  fs::path root_;
};

class Process {
 public:
  // extra: environment entries over the home's; args: the program's arguments.
  Process(const std::string& program, const Home& home, const std::vector<std::string>& extra, const std::string& tag,
          std::vector<std::string> args = {})
      : out_(home / ("work/" + tag + ".out")), err_(home / ("work/" + tag + ".err")) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      env[entry.substr(0, entry.find('='))] = entry;
    }
    for (const auto& entry : home.environment()) env[entry.substr(0, entry.find('='))] = entry;
    for (const auto& entry : extra) env[entry.substr(0, entry.find('='))] = entry;
    std::vector<std::string> strings;
    for (auto& [key, entry] : env) strings.push_back(entry);
    const std::string work = (home / "work").string();
    pid_ = fork();
    if (pid_ == 0) {
      // A group of its own, so that the end of the test also ends the web view's processes
      // before the home folder they write in goes.
      setpgid(0, 0);
      std::vector<char*> envp;
      for (auto& s : strings) envp.push_back(s.data());
      envp.push_back(nullptr);
      dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      if (chdir(work.c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~Process() {
    kill(-pid_, SIGKILL);
    if (!code_) waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  // The exit code, once the process has ended within the limit.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    wait_until([&] { return poll(); }, limit, 20ms);
    return code_;
  }
  bool running() { return !poll(); }
  std::string out() const { return read_text(out_); }
  std::string err() const { return read_text(err_); }

 private:
  bool poll() {
    if (code_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    return false;
  }
  fs::path out_, err_;
  pid_t pid_ = -1;
  std::optional<int> code_;
};

struct XWindow {
  std::string id;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
};

// The top-level windows with the shell's title that are mapped: of that process, or of any.
inline std::vector<XWindow> visible_windows(std::optional<pid_t> pid) {
  std::vector<XWindow> found;
  const std::string owner = pid ? " --pid " + std::to_string(*pid) : std::string();
  const std::string search = "xdotool search --onlyvisible" + owner + " --name '^" +
                             std::regex_replace(window_title, std::regex(R"([().])"), R"(\$&)") + "$' 2>&1";
  // A window that goes away while the search looks at it (the splash window at the hand-over)
  // ends the search with an X error and no list: search again.
  std::string listed = shell(search);
  for (int retry = 0; retry < 20 && listed.find("X Error") != std::string::npos; ++retry) listed = shell(search);
  std::istringstream ids(listed);
  for (std::string id; std::getline(ids, id);) {
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    XWindow window{id};
    std::smatch m;
    const std::string geometry = shell("xdotool getwindowgeometry " + id + " 2>/dev/null");
    if (std::regex_search(geometry, m, std::regex(R"(Geometry: (\d+)x(\d+))"))) {
      window.width = std::stoi(m[1]);
      window.height = std::stoi(m[2]);
    }
    if (std::regex_search(geometry, m, std::regex(R"(Position: (-?\d+),(-?\d+))"))) {
      window.x = std::stoi(m[1]);
      window.y = std::stoi(m[2]);
    }
    found.push_back(window);
  }
  return found;
}

// The process's visible windows as soon as it shows any (none once the limit has passed).
inline std::vector<XWindow> first_windows(pid_t pid, std::chrono::milliseconds limit = 30s) {
  std::vector<XWindow> found;
  wait_until([&] { return !(found = visible_windows(pid)).empty(); }, limit, 10ms);
  return found;
}

// The process's one visible window, looked for again within a limit while there are none or
// several (between the splash window's close and the main window's show there are none);
// nothing when it never sees exactly one.
inline std::optional<XWindow> one_window(pid_t pid, std::chrono::milliseconds limit = 5s) {
  std::vector<XWindow> found;
  if (!wait_until([&] { return (found = visible_windows(pid)).size() == 1; }, limit)) return std::nullopt;
  return found[0];
}

inline bool only_window_is(pid_t pid, int width, int height) {
  const auto window = one_window(pid, 2s);
  return window && window->width == width && window->height == height;
}

inline std::string describe(const std::vector<XWindow>& windows) {
  std::string text;
  for (const auto& w : windows) text += w.id + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "; ";
  return text;
}

inline std::string window_state(const std::string& id) {
  return shell("xprop -id " + id + " _NET_WM_STATE 2>/dev/null");
}

inline void screenshot(const std::string& name) {
  fs::create_directories(SCREENSHOT_DIR);
  const std::string file = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
  EXPECT_EQ(std::system(("import -window root '" + file + "'").c_str()), 0);
  EXPECT_TRUE(fs::exists(file)) << file;
}

// The colour of one pixel of the screen, as #RRGGBB.
inline std::string pixel(int x, int y) {
  const std::string text = shell("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                 " -depth 8 txt:- 2>/dev/null");
  std::smatch m;
  return std::regex_search(text, m, std::regex("#[0-9A-F]{6}")) ? m.str() : std::string();
}

inline const std::vector<std::string> no_bus = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};

inline const std::regex log_line(R"(^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[(INFO|WARN|ERROR)\]\[[^\]]+\] .*$)");

inline void expect_log_lines(const fs::path& file) {
  const std::string text = read_text(file);
  EXPECT_FALSE(text.empty()) << file;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, log_line)) << line;
}

// The tray's menu as the indicator publishes it on the session bus (no tray host draws it under
// Xvfb): its items in order, and a click on one of them.
inline const std::string menu_call =
    "gdbus call --session --dest app.tevrin-Ludora --object-path /org/ayatana/NotificationItem/tevrin_Ludora/Menu "
    "--method com.canonical.dbusmenu.";

inline std::vector<std::pair<int, std::string>> tray_items() {
  std::vector<std::pair<int, std::string>> items;
  const std::string layout = shell(menu_call + "GetLayout -- 0 -1 '[]' 2>/dev/null");
  const std::regex item(R"(\((\d+), \{'label': <'([^']*)'>\})");
  for (std::sregex_iterator it(layout.begin(), layout.end(), item), end; it != end; ++it) {
    items.emplace_back(std::stoi((*it)[1]), (*it)[2]);
  }
  return items;
}

inline void click_tray_item(int id) {
  shell(menu_call + "Event -- " + std::to_string(id) + " clicked '<0>' 0 2>/dev/null");
}

}  // namespace e2e
