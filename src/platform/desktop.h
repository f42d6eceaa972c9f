#pragma once
// The desktop shell as the portable side sees it: windows hosting web views that load pages of
// one custom scheme, messages from those pages with a reply, script evaluated into them, a tray
// icon with a menu, a guard that keeps one instance per user, and the event loop.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/window_system.h"

namespace ludora::platform {

struct WindowSpec {
  std::string label;
  std::string url;  // address the window loads
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool center = true;
  bool dark = false;
  bool close_ends_program = false;  // a close asked for by the window manager ends the program (code 0)
  std::optional<std::array<std::uint8_t, 4>> background;  // red, green, blue, alpha
};

// One file served on the custom scheme.
struct Asset {
  std::string content_type;
  std::string body;
};

// Answers a request path (as it appears in the address, still percent-encoded).
using AssetSource = std::function<std::optional<Asset>(std::string_view path)>;

// A message that the top document of a window's page posted. origin is that document's origin
// ("ludora://localhost"), or "null" when it cannot be told (a navigation is under way); document
// names the document, so that what answers the call reaches it and no later one.
struct PageMessage {
  std::string label;
  std::string origin;
  std::string body;  // the posted value as JSON text
  std::string document;
};

// Settles the page's promise with a JSON value (text). May be called from any thread; only the
// first call counts.
using Reply = std::function<void(std::string json)>;

struct TrayItem {
  std::string id;
  std::string text;
};

struct DesktopConfig {
  std::string identifier;              // keys the single-instance guard
  std::string scheme;                  // custom scheme of the app's own pages
  std::filesystem::path web_data_dir;  // the web views' local storage and caches
  std::filesystem::path runtime_dir;   // where the guard keeps its lock without a session bus
  std::vector<WindowSpec> windows;     // created in this order
  AssetSource assets;
  std::string own_origin_script;  // injected at document start into pages of the own origin
  std::string icon_png;           // default window icon (PNG bytes)
  bool automation = false;        // what settle_automation() decided

  // All on the main thread. on_start runs in the first instance only, after the guard and
  // before the windows exist; an error there ends run() with that error.
  std::function<Result<void>()> on_start;
  std::function<void(PageMessage, Reply)> on_message;
  std::function<void(std::vector<std::string> args, std::string cwd)> on_second_instance;
  std::function<void()> on_ready;  // once, when the event loop runs and the windows exist
};

// Outcome of a script evaluated in a page: the value's JSON text ("undefined" when it has none).
using EvalDone = std::function<void(Result<std::string>)>;

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Runs the single-instance guard; in the first instance creates the windows and runs the event
  // loop until exit() and returns its code. A second launch hands over and returns 0 at once.
  // An error when the shell cannot start (on_start failed, a window cannot be created).
  virtual Result<int> run(int argc, char** argv) = 0;

  // Runs fn on the main thread (from any thread, also before run()).
  virtual void post(std::function<void()> fn) = 0;

  // Evaluates script in the page of that window (from any thread), only while the page holds
  // that document (a PageMessage's; any when empty): in another the value is false. done runs on
  // the main thread; it gets an error when the window does not exist or the script throws.
  virtual void evaluate(std::string label, std::string document, std::string script, EvalDone done) = 0;

  // Evaluates script in every window whose page is of the own origin; no outcome.
  virtual void evaluate_everywhere(std::string script) = 0;

  virtual WindowSystem& windows() = 0;

  // The tray icon with the default window icon and a menu of plain items; handler gets the
  // chosen item's id on the main thread. Main thread only.
  virtual Result<void> create_tray(std::vector<TrayItem> items, std::function<void(std::string)> handler) = 0;

  // Ends the event loop; run() then returns code. From any thread.
  virtual void exit(int code) = 0;
};

std::unique_ptr<Desktop> make_desktop(DesktopConfig config);

// Decides, first thing and before any thread starts, whether this run may be driven by a
// WebDriver: only a build that allows it, started with "--automation". Outside automation it
// also clears the environment that would open a web inspector or a driver's way in.
bool settle_automation();

}  // namespace ludora::platform
