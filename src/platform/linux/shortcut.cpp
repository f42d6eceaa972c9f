/*
 * Places a launcher for the running executable on the user's desktop and installs the program icon
 * into the hicolor theme. desktop_folder() reads the desktop path from the XDG user-dirs file and
 * falls back to Desktop under HOME. create_desktop_shortcut() joins that path with
 * executable_path() and hands both to write_desktop_shortcut(). The launcher's Icon key names
 * desktop_icon_name(), the same name install_desktop_icon() gives the PNG under
 * icons/hicolor/<size>x<size>/apps.
 */
#include "platform/shortcut.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "build_settings.h"
#include "common/system_error.h"
#include "platform/atomic_file.h"
#include "platform/process.h"

namespace ludora::platform {

namespace {

// user-dirs.dirs holds shell assignments: XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path.
std::filesystem::path read_user_dir(const std::filesystem::path& file, const std::string& key,
                                    const std::filesystem::path& home) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    // A line matches only when its key, after leading blanks, is followed directly by '=', so
    // "XDG_DESKTOP_DIR_X=" does not match.
    if (start == std::string::npos || line.compare(start, key.size() + 1, key + "=") != 0) continue;
    std::string raw = line.substr(start + key.size() + 1);
    std::string value;
    bool quoted = false;
    // Quotes are dropped and toggle quoting, a backslash keeps the next character, and an unquoted
    // blank or # ends the value: "$HOME/My Desktop" # note gives $HOME/My Desktop.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && i + 1 < raw.size()) {
        value += raw[++i];
      } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
        break;
      } else {
        value += c;
      }
    }
    std::filesystem::path result;
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
      // "$HOME/Desktop" keeps "Desktop" after its first six characters and joins it to home; a
      // bare "$HOME" leaves nothing to join.
      result = home / value.substr(value.size() > 6 ? 6 : value.size());
    } else {
      result = value;
    }
    // A relative result is passed over and later matching lines are tried; an empty path, also
    // returned when the file is missing, tells the caller to use its fallback.
    if (result.is_absolute()) return result;
  }
  return {};
}

// A string value of a desktop entry.
std::string entry_string(const std::string& text) {
  // Turns backslash, newline, tab and carriage return into their desktop entry escapes; for
  // example, a real newline becomes the two characters \n.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of Exec: quoted, with the characters the quoting reserves escaped, then written
// as a string value; a literal percent sign is doubled so it is no field code.
std::string exec_argument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // /opt/a$b becomes "/opt/a\$b" with its quotes, and entry_string then doubles the backslash;
    // 50% becomes "50%%".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return entry_string(quoted);
}

// Width and height from a PNG's header chunk.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Twenty-four bytes hold the eight-byte signature, the chunk length, the IHDR type at offset 12,
  // and the width and height as big-endian numbers at 16 and 20.
  if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin()) ||
      std::string_view(reinterpret_cast<const char*>(png.data() + 12), 4) != "IHDR") {
    return std::nullopt;
  }
  auto number = [&png](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
           std::uint32_t{png[at + 3]};
  };
  return std::pair{number(16), number(20)};
}

}  // namespace

std::string desktop_icon_name() { return build::APP_IDENTIFIER; }

Result<std::filesystem::path> install_desktop_icon(const std::filesystem::path& data_home,
                                                   std::span<const std::uint8_t> png) {
  const auto size = png_size(png);
  // Only square, non-empty icons are placed; a 256 by 256 image goes to
  // icons/hicolor/256x256/apps, and a file that already reads back as these exact bytes is not
  // rewritten.
  if (!size || size->first != size->second || size->first == 0) return Error{"the icon is no square PNG"};
  const std::string folder_name = std::to_string(size->first) + "x" + std::to_string(size->second);
  const std::filesystem::path folder = data_home / "icons" / "hicolor" / folder_name / "apps";
  const std::filesystem::path file = folder / (desktop_icon_name() + ".png");
  const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
  // Left alone when it holds this icon already: desktops watch these folders.
  if (auto present = read_regular_file(file); present && present.value() && *present.value() == bytes) return file;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{folder.string() + ": " + error.message()};
  if (auto written = write_file_atomically(file, bytes); !written) return written.failure();
  return file;
}

Result<std::filesystem::path> desktop_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return Error{"无法获取桌面路径"};
  std::filesystem::path home_dir(home);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is set, non-empty and absolute; otherwise .config under
  // HOME is used.
  std::filesystem::path config_dir = config != nullptr && *config != '\0' && std::filesystem::path(config).is_absolute()
                                         ? std::filesystem::path(config)
                                         : home_dir / ".config";
  auto desktop = read_user_dir(config_dir / "user-dirs.dirs", "XDG_DESKTOP_DIR", home_dir);
  if (desktop.empty()) desktop = home_dir / "Desktop";
  return desktop;
}

Result<void> write_desktop_shortcut(const std::filesystem::path& desktop, const std::filesystem::path& executable) {
  std::filesystem::path link = desktop / (std::string(build::PRODUCT_NAME) + ".desktop");
  std::error_code error;
  // symlink_status does not follow links, so an existing link, even a dangling one, is removed
  // too, and the write below creates a new file instead of writing through it.
  if (std::filesystem::symlink_status(link, error).type() != std::filesystem::file_type::not_found) {
    if (!std::filesystem::remove(link, error) && error) return Error{error.message()};
  }
  // A fresh home may have no desktop folder yet.
  std::filesystem::create_directories(desktop, error);
  if (error) return Error{error.message()};

  std::string target = executable.string();
  // The Path key makes the executable's folder the working directory of the launched program.
  std::string folder = executable.parent_path().string();
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + entry_string(build::PRODUCT_NAME) + "\n";
  text += "Comment=" + entry_string(build::PRODUCT_NAME) + "\n";
  text += "Exec=" + exec_argument(target) + "\n";
  text += "Path=" + entry_string(folder) + "\n";
  text += "Icon=" + entry_string(desktop_icon_name()) + "\n";

  std::ofstream out(link, std::ios::binary | std::ios::trunc);
  if (!out) return system_failure(errno);
  out << text;
  out.close();
  // close() flushes the buffer, so a failed write shows up only in the stream state checked after
  // it.
  if (!out) return system_failure(errno);
  // Desktops launch only launchers marked executable.
  chmod(link.c_str(), 0755);
  return {};
}

Result<void> create_desktop_shortcut() {
  auto desktop = desktop_folder();
  if (!desktop) return desktop.failure();
  auto executable = executable_path();
  if (!executable) return executable.failure();
  return write_desktop_shortcut(desktop.value(), executable.value());
}

}  // namespace ludora::platform
