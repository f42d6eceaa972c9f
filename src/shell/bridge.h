#pragma once
// The command bridge between the pages and the native side: refuses pages of other origins,
// routes plug-in commands after the capability check, and hands every other call to the
// dispatcher as an Invocation whose answer settles the page's promise.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "common/result.h"
#include "core/app.h"
#include "core/command.h"
#include "platform/desktop.h"

namespace ludora {

class SettingsStore;

// The origin of the application's own pages, served by the custom scheme.
inline constexpr std::string_view page_scheme = "ludora";
inline constexpr std::string_view own_origin = "ludora://localhost";

// Which plug-in commands a window may call: only the window of that label, only on local
// content, only commands of the allowed table.
struct Capability {
  std::string window;
  std::set<std::string, std::less<>> allowed;

  bool allows(std::string_view label, bool local, std::string_view command) const {
    return local && label == window && allowed.count(command) != 0;
  }
};

// What the bridge reaches beyond the App; each is replaceable in tests.
struct BridgeServices {
  // Makes the call in the page of the window with that label while it holds that document;
  // done gets the value's JSON text.
  std::function<void(std::string label, std::string document, platform::PageCall call, platform::EvalDone done)> call;
  std::function<Result<void>(const std::string& url)> open_url;
  std::function<Result<std::string>(std::string_view text)> protect;
  std::function<Result<std::string>(std::string_view text)> unprotect;
  // The program's own commands; false when the name is unknown.
  std::function<bool(App&, Invocation)> dispatch;
};

class Bridge {
 public:
  Bridge(App& app, Capability capability, BridgeServices services);

  // One message from a page. reply gets the JSON text of {ok, value} or {ok: false, error},
  // exactly once, possibly later and from another thread.
  void handle(const platform::PageMessage& message, platform::Reply reply);

  // The keys of the plug-in commands the bridge implements ("plugin:store|load", ...).
  static std::set<std::string, std::less<>> plugin_command_keys();

 private:
  struct PluginCommand;
  static const std::vector<PluginCommand>& plugin_commands();

  void plugin_command(const std::string& name, const std::variant<nlohmann::json, BytesPayload>& payload,
                      const platform::Reply& reply);
  Result<std::shared_ptr<SettingsStore>> store_of(std::uint32_t rid);
  Result<nlohmann::json> store_load(const Args& args);
  Result<nlohmann::json> store_get(const Args& args);
  Result<nlohmann::json> store_set(const Args& args);
  Result<nlohmann::json> store_save(const Args& args);
  Result<nlohmann::json> protect(const Args& args);
  Result<nlohmann::json> unprotect(const Args& args);
  Result<nlohmann::json> open_url(const Args& args);

  App& app_;
  const Capability capability_;
  const BridgeServices services_;
  std::mutex stores_mutex_;
  std::map<std::uint32_t, std::shared_ptr<SettingsStore>> stores_;  // by resource id
  std::uint32_t next_rid_ = 1;
  // A store's load and save and the protection commands wait for the disk (a save's flush, the
  // key file): they run here, one at a time in the order they came, never on the caller's
  // thread, which is the main loop's. Last, so that it has ended before the members its work
  // reaches go.
  boost::asio::thread_pool disk_work_{1};
};

// The reply objects the page's transport reads.
std::string reply_value(const nlohmann::json& value);
std::string reply_answer(const Answer& answer);

// A JSON text of text, as a script literal (invalid UTF-8 replaced).
std::string script_string(std::string_view text);

// The call that emits an event to a page's listeners.
platform::PageCall emit_call(std::string_view event, const nlohmann::json& payload);

// A channel whose messages are delivered into the document that made the call, in order; a
// message that document does not take (it is gone, or knows no such channel) marks the page side
// as gone, and every later send fails.
class PageChannel final : public Channel {
 public:
  using Call = decltype(BridgeServices::call);
  PageChannel(Call call, std::string label, std::string document, std::uint64_t id);
  Result<void> send(std::string message) override;

 private:
  struct State {
    std::mutex mutex;
    std::uint64_t next_index = 0;
    bool gone = false;
  };
  Call call_;
  std::string label_;
  std::string document_;
  std::uint64_t id_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A desktop whose pages are served by the own scheme at the own origin, with the bootstrap
// script (page_scripts/page_bootstrap.js) injected into them; the caller adds its windows,
// assets and handlers.
platform::DesktopConfig own_origin_desktop(std::string identifier, std::filesystem::path web_data_dir,
                                           std::filesystem::path runtime_dir);

}  // namespace ludora
