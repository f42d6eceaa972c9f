/*
 * Tests the desktop integration helpers, each case in its own TempDir. write_desktop_shortcut
 * output is checked twice: by the external desktop-file-validate tool, and by reading single keys
 * back with entry_value. install_desktop_icon is fed PNG headers built by png_of. desktop_folder
 * and create_desktop_shortcut read HOME and XDG_CONFIG_HOME, so those tests pin both with
 * ScopedEnv objects, which must stay alive across every call that reads them.
 */
#include "platform/shortcut.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/process.h"
#include "support.h"

namespace ludora::testing {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is read before setenv or unsetenv runs, so the destructor can restore it; a
  // nullopt value means the variable is absent for the test.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Objects on the same name unwind in reverse order. In DesktopFolderComesFromUserDirs, moved
  // first restores XDG_CONFIG_HOME to unset, then config_env restores the value from before the
  // test.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Returns the text after the first line that starts with key plus "=". For example, the line
// Exec="/x" with key Exec gives "/x" with its quotes.
std::string entry_value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 only matches at the start of the line, so a key that merely appears
    // inside another line is not taken.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  // A sentinel rather than an empty string, so a missing key cannot pass a comparison against an
  // empty expected value.
  return "<missing>";
}

// desktop-file-validate prints nothing for a valid file; errors and warnings fail the test, except
// the hint that Comment repeats Name, which the launcher's description does on purpose.
std::string validate(const fs::path& file) {
  // 2>&1 routes the tool's stderr into the pipe, so its messages end up in output.
  std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      std::string line = buffer;
      if (line.find("for key \"Comment\" in group \"Desktop Entry\" looks the same as that of key \"Name\"") ==
          std::string::npos) {
        output += line;
      }
    }
    int status = pclose(pipe);
    // A nonzero exit with no printed lines still yields non-empty output and fails the test.
    if (status != 0) output += "exit status " + std::to_string(status);
  } else {
    output = "desktop-file-validate could not be run";
  }
  return output;
}

TEST(DesktopShortcut, LauncherPassesValidationAndPointsAtTheExecutable) {
  struct Case {
    const char* name;
    std::string folder;
    std::string quoted_exec;
  };
  // The folder part is relative to the test's temporary folder.
  const std::vector<Case> cases = {
      {"plain", "Games", "\"@/Games/TevrinLudora2.3.0.exe\""},
      {"space and percent", "My Games 100%", "\"@/My Games 100%%/TevrinLudora2.3.0.exe\""},
      {"reserved characters", "a$b`c\"d", "\"@/a\\\\$b\\\\`c\\\\\"d/TevrinLudora2.3.0.exe\""},
      {"backslash", "back\\slash", "\"@/back\\\\\\\\slash/TevrinLudora2.3.0.exe\""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::path desktop = dir.path() / "Desktop";
    fs::path executable = dir.path() / c.folder / "TevrinLudora2.3.0.exe";
    ASSERT_TRUE(platform::write_desktop_shortcut(desktop, executable).ok()) << c.name;

    fs::path link = desktop / "TevrinLudora.desktop";
    EXPECT_EQ(validate(link), "") << c.name;
    std::string text = read_file(link);
    std::string exec = c.quoted_exec;
    // The first '@' stands for the temporary folder; none of the case folders contain '@'.
    exec.replace(exec.find('@'), 1, dir.path().string());
    EXPECT_EQ(entry_value(text, "Exec"), exec) << c.name;
    std::string folder = (dir.path() / c.folder).string();
    std::string escaped;
    // Path only doubles backslashes, so "back\slash" is expected as "back\\slash" while $, ` and %
    // stay as they are.
    for (char ch : folder) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    EXPECT_EQ(entry_value(text, "Path"), escaped) << c.name;
    EXPECT_EQ(entry_value(text, "Name"), "TevrinLudora") << c.name;
    EXPECT_EQ(entry_value(text, "Comment"), "TevrinLudora") << c.name;
    EXPECT_EQ(entry_value(text, "Type"), "Application") << c.name;
    EXPECT_EQ(entry_value(text, "Icon"), "tevrin-Ludora") << c.name;
  }
}

// The start of a PNG: signature and header chunk with that width and height, then a body.
std::vector<std::uint8_t> png_of(std::uint32_t width, std::uint32_t height, char body) {
  // Width and height follow the header chunk type as four big-endian bytes each; 256 becomes
  // 0,0,1,0. With 16 body bytes the result is 40 bytes long.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  png.insert(png.end(), 16, static_cast<std::uint8_t>(body));
  return png;
}

TEST(DesktopIcon, InstalledInTheUsersHicolorThemeFolderOfItsSize) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> png;
    std::optional<std::string> folder;  // none: refused
  };
  std::vector<std::uint8_t> not_png = png_of(32, 32, 'a');
  not_png[1] = 'X';
  std::vector<std::uint8_t> cut_short = png_of(32, 32, 'd');
  // 20 bytes keep the 16-byte signature and chunk start plus the width, but cut off the height.
  cut_short.resize(20);
  const std::vector<Case> cases = {
      {"32 pixels", png_of(32, 32, 'a'), "32x32"},
      {"256 pixels", png_of(256, 256, 'b'), "256x256"},
      {"not square", png_of(32, 16, 'c'), std::nullopt},
      {"no PNG", not_png, std::nullopt},
      {"cut short", cut_short, std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir data;
    auto installed = platform::install_desktop_icon(data.path(), c.png);
    if (!c.folder) {
      EXPECT_FALSE(installed.ok()) << c.name;
      // A refused icon must not leave even an empty icons folder behind.
      EXPECT_FALSE(fs::exists(data.path() / "icons")) << c.name;
      continue;
    }
    ASSERT_TRUE(installed.ok()) << c.name << ": " << installed.error();
    const fs::path expected = data.path() / "icons" / "hicolor" / *c.folder / "apps" / "tevrin-Ludora.png";
    EXPECT_EQ(installed.value(), expected) << c.name;
    EXPECT_EQ(read_file(expected), std::string(c.png.begin(), c.png.end())) << c.name;
  }

  // The same icon again leaves the file as it is; another one replaces it.
  TempDir data;
  const auto file = platform::install_desktop_icon(data.path(), png_of(32, 32, 'a')).value();
  struct stat first {};
  ::stat(file.c_str(), &first);
  ASSERT_TRUE(platform::install_desktop_icon(data.path(), png_of(32, 32, 'a')).ok());
  struct stat again {};
  ::stat(file.c_str(), &again);
  // An unchanged inode number shows the file was not replaced by a new one when the bytes were
  // identical.
  EXPECT_EQ(again.st_ino, first.st_ino);
  ASSERT_TRUE(platform::install_desktop_icon(data.path(), png_of(32, 32, 'z')).ok());
  const auto other = png_of(32, 32, 'z');
  // The different body is read through the path from the first install, so the file is replaced at
  // the same location.
  EXPECT_EQ(read_file(file), std::string(other.begin(), other.end()));
}

TEST(DesktopShortcut, ExistingLauncherIsReplaced) {
  TempDir dir;
  fs::path link = dir.path() / "TevrinLudora.desktop";
  write_file(link, "[Desktop Entry]\nType=Application\nName=Old\nExec=/old/TevrinLudora.exe\nExtra=1\n");
  fs::path executable = dir.path() / "new" / "TevrinLudora.exe";
  ASSERT_TRUE(platform::write_desktop_shortcut(dir.path(), executable).ok());
  std::string text = read_file(link);
  EXPECT_EQ(entry_value(text, "Exec"), "\"" + executable.string() + "\"");
  EXPECT_EQ(text.find("Old"), std::string::npos);
  EXPECT_EQ(text.find("Extra"), std::string::npos);
}

TEST(DesktopShortcut, FolderInTheWayIsAFailure) {
  TempDir dir;
  // Creating a file inside puts a directory where the launcher should go.
  write_file(dir.path() / "TevrinLudora.desktop" / "inside", "x");
  auto made = platform::write_desktop_shortcut(dir.path(), dir.path() / "TevrinLudora.exe");
  EXPECT_FALSE(made.ok());
  EXPECT_FALSE(made.error().empty());
}

TEST(DesktopShortcut, DesktopFolderComesFromUserDirs) {
  TempDir dir;
  std::string home = (dir.path() / "home").string();
  struct Case {
    const char* name;
    std::optional<std::string> user_dirs;  // content of ~/.config/user-dirs.dirs
    std::string expected;
  };
  // A value that is neither absolute nor based on $HOME, or a missing XDG_DESKTOP_DIR, falls back
  // to $HOME/Desktop; an escaped quote comes back as a plain quote.
  const std::vector<Case> cases = {
      {"no user-dirs.dirs", std::nullopt, home + "/Desktop"},
      {"relative to home", "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       home + "/Schreibtisch"},
      {"absolute", "XDG_DESKTOP_DIR=\"/srv/desk top\"\n", "/srv/desk top"},
      {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/a\\\"b\"\n", home + "/a\"b"},
      {"not absolute", "XDG_DESKTOP_DIR=\"Desktop2\"\n", home + "/Desktop"},
      {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Desktop"},
  };
  ScopedEnv home_env("HOME", home);
  // With XDG_CONFIG_HOME unset, the file is looked up under $HOME/.config.
  ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
  for (const auto& c : cases) {
    // Clearing home each round keeps an earlier case's user-dirs.dirs from being read by the next
    // one.
    fs::remove_all(home);
    if (c.user_dirs) write_file(fs::path(home) / ".config" / "user-dirs.dirs", *c.user_dirs);
    auto folder = platform::desktop_folder();
    ASSERT_TRUE(folder.ok()) << c.name;
    EXPECT_EQ(folder.value(), fs::path(c.expected)) << c.name;
  }

  // XDG_CONFIG_HOME moves the file.
  fs::remove_all(home);
  write_file(dir.path() / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Elsewhere\"\n");
  ScopedEnv moved("XDG_CONFIG_HOME", (dir.path() / "config").string());
  EXPECT_EQ(platform::desktop_folder().value(), fs::path(home) / "Elsewhere");
}

TEST(DesktopShortcut, CreatedForTheRunningExecutable) {
  TempDir dir;
  ScopedEnv home_env("HOME", dir.path().string());
  // No user-dirs.dirs exists under the new HOME, so the launcher is expected under HOME/Desktop.
  ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
  ASSERT_TRUE(platform::create_desktop_shortcut().ok());
  fs::path link = dir.path() / "Desktop" / "TevrinLudora.desktop";
  EXPECT_EQ(validate(link), "");
  auto self = platform::executable_path();
  ASSERT_TRUE(self.ok());
  EXPECT_EQ(entry_value(read_file(link), "Exec"), "\"" + self.value().string() + "\"");
  EXPECT_EQ(entry_value(read_file(link), "Path"), self.value().parent_path().string());
}

}  // namespace
}  // namespace ludora::testing
