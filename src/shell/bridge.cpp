#include "shell/bridge.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

#include <boost/asio/post.hpp>

#include "common/json_depth.h"
#include "core/settings_store.h"
#include "page_scripts.h"
#include "platform/memory.h"
#include "shell/command_args.h"

namespace ludora {

namespace {

using json = nlohmann::json;

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

constexpr std::string_view plugin_prefix = "plugin:";

// A call's body, {cmd, args}, nests at most this deep. The page sends far less; a deeper one
// would be copied and written recursively, on the stack of whichever thread handles it.
constexpr int max_call_depth = 32;

// Channels are told apart by the id the page gave them; the bridge keeps no table of them.
std::variant<std::shared_ptr<Channel>, std::string> resolve_channel(const PageChannel::Call& call,
                                                                    const std::string& label,
                                                                    const std::string& document, const json& value) {
  if (value.is_object()) {
    auto id = value.find("__ludoraChannel");
    if (id != value.end() && id->is_number_integer() && id->get<std::int64_t>() >= 0) {
      return std::shared_ptr<Channel>(std::make_shared<PageChannel>(call, label, document, id->get<std::uint64_t>()));
    }
  }
  return invalid_type(value, "a channel");
}

// The store names pages may open: only the ones the interface uses.
constexpr std::string_view page_stores[] = {"config.dat"};

// From this size on, the copies an answer went through (the response, its text, the reply) are
// left free in the heap of the threads that made them, and would stay resident there.
constexpr std::size_t large_answer = std::size_t{1} << 20;

// Every answer leaves for the page here; after a large one the free memory goes back.
void give_answer(const platform::Reply& reply, std::string text) {
  const bool large = text.size() >= large_answer;
  reply(std::move(text));
  if (large) platform::release_free_memory();
}

}  // namespace

// A plug-in command: its key, its arguments in the order they are taken, and its handler,
// which answers a value or an error text.
struct Bridge::PluginCommand {
  std::string_view key;
  std::vector<ArgSpec> args;
  Result<json> (Bridge::*run)(const Args&);
  bool waits_for_disk = true;  // run on the bridge's own thread, in order

  // The name the rejection texts give: the part after the vertical bar.
  std::string_view name() const { return key.substr(key.find('|') + 1); }
};

const std::vector<Bridge::PluginCommand>& Bridge::plugin_commands() {
  static const std::vector<PluginCommand> table = {
      {"plugin:store|load", {{"path", ArgType::text}}, &Bridge::store_load},
      // In memory only: done at once, so that a change made just before the program ends is in
      // its final save.
      {"plugin:store|get", {{"rid", ArgType::whole_number}, {"key", ArgType::text}}, &Bridge::store_get, false},
      {"plugin:store|set",
       {{"rid", ArgType::whole_number}, {"key", ArgType::text}, {"value", ArgType::value}},
       &Bridge::store_set,
       false},
      {"plugin:store|save", {{"rid", ArgType::whole_number}}, &Bridge::store_save},
      // The member token's protection at rest.
      {"plugin:protect|protect", {{"text", ArgType::text}}, &Bridge::protect},
      {"plugin:protect|unprotect", {{"text", ArgType::text}}, &Bridge::unprotect},
      // Hands the address to the desktop, which answers at once.
      {"plugin:opener|open_url", {{"url", ArgType::text}}, &Bridge::open_url, false},
  };
  return table;
}

std::set<std::string, std::less<>> Bridge::plugin_command_keys() {
  std::set<std::string, std::less<>> keys;
  for (const PluginCommand& command : plugin_commands()) keys.emplace(command.key);
  return keys;
}

std::string reply_value(const json& value) { return dump(json{{"ok", true}, {"value", value}}); }

std::string reply_answer(const Answer& answer) {
  switch (answer.kind()) {
    case Answer::Kind::text: return reply_value(answer.value());
    case Answer::Kind::null: return reply_value(nullptr);
    case Answer::Kind::rejection: break;
  }
  return dump(json{{"ok", false}, {"error", answer.value()}});
}

std::string script_string(std::string_view text) { return dump(json(std::string(text))); }

platform::PageCall emit_call(std::string_view event, const json& payload) {
  return {"window.__LUDORA__&&window.__LUDORA__.emit", dump(json::array({std::string(event), payload}))};
}

PageChannel::PageChannel(Call call, std::string label, std::string document, std::uint64_t id)
    : call_(std::move(call)), label_(std::move(label)), document_(std::move(document)), id_(id) {}

Result<void> PageChannel::send(std::string message) {
  std::uint64_t index;
  {
    // Indexes are taken and calls queued under one lock, so they reach the page in order.
    std::lock_guard lock(state_->mutex);
    if (state_->gone) return Error{"the page side of channel " + std::to_string(id_) + " is gone"};
    index = state_->next_index++;
    std::string arguments =
        "[" + std::to_string(id_) + "," + std::to_string(index) + "," + script_string(message) + "]";
    std::weak_ptr<State> state = state_;
    call_(label_, document_, {"window.__LUDORA__&&window.__LUDORA__.deliver", std::move(arguments)},
          [state](Result<std::string> outcome) {
            if (outcome && outcome.value() == "true") return;
            if (auto alive = state.lock()) {
              std::lock_guard lock(alive->mutex);
              alive->gone = true;
            }
          });
  }
  return {};
}

Bridge::Bridge(App& app, Capability capability, BridgeServices services)
    : app_(app), capability_(std::move(capability)), services_(std::move(services)) {}

void Bridge::handle(const platform::PageMessage& message, platform::Reply reply) {
  auto settle = [reply](const Answer& answer) { give_answer(reply, reply_answer(answer)); };
  if (!json_depth_within(message.body, max_call_depth)) {
    settle(Answer::reject("malformed call: nested deeper than " + std::to_string(max_call_depth) + " levels"));
    return;
  }
  json body = json::parse(message.body, nullptr, false);
  const json* cmd = body.is_object() ? &body["cmd"] : nullptr;
  if (cmd == nullptr || !cmd->is_string()) {
    settle(Answer::reject("malformed call"));
    return;
  }
  const std::string name = cmd->get<std::string>();
  // Only the application's own pages reach the shell at all.
  const bool local = message.origin == own_origin;
  if (!local) {
    settle(Answer::reject("Command " + name + " not allowed from origin " + message.origin));
    return;
  }

  std::variant<json, BytesPayload> payload;
  if (const auto bytes = body.find("bytes"); bytes != body.end() && bytes->is_array()) {
    BytesPayload raw;
    for (const json& b : *bytes) {
      raw.bytes.push_back(b.is_number_unsigned() ? static_cast<std::uint8_t>(b.get<unsigned>() & 0xff) : 0);
    }
    payload = std::move(raw);
  } else {
    const auto args = body.find("args");
    payload = args != body.end() && args->is_object() ? *args : json::object();
  }

  if (name.starts_with(plugin_prefix)) {
    if (!capability_.allows(message.label, local, name)) {
      settle(Answer::reject(name + " not allowed on window " + message.label));
      return;
    }
    plugin_command(name, payload, reply);
    return;
  }

  Invocation call;
  call.name = name;
  call.payload = std::move(payload);
  // The caller's window and document, not the whole message: the body has been read already.
  call.resolve_channel = [page_call = services_.call, label = message.label, document = message.document](
                             const json& value) { return resolve_channel(page_call, label, document, value); };
  // The dispatcher answers a call it handles; one it does not know is rejected here.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  call.respond = [reply, answered](Answer answer) {
    if (answered->exchange(true)) return;
    std::string text = reply_answer(answer);
    answer = Answer::null();  // freed before the heap is trimmed
    give_answer(reply, std::move(text));
  };
  if (!services_.dispatch(app_, std::move(call)) && !answered->exchange(true)) {
    settle(Answer::reject(unknown_command_text(name)));
  }
}

void Bridge::plugin_command(const std::string& name, const std::variant<json, BytesPayload>& payload,
                            const platform::Reply& reply) {
  const auto& table = plugin_commands();
  const auto command = std::find_if(table.begin(), table.end(), [&](const PluginCommand& c) { return c.key == name; });
  if (command == table.end()) return give_answer(reply, reply_answer(Answer::reject(unknown_command_text(name))));
  auto args = read_args(command->name(), command->args, payload, nullptr);
  if (auto* rejection = std::get_if<std::string>(&args)) {
    return give_answer(reply, reply_answer(Answer::reject(*rejection)));
  }
  auto run = [this, handler = command->run, args = std::get<Args>(std::move(args)), reply] {
    auto done = (this->*handler)(args);
    give_answer(reply, done ? reply_value(done.value()) : reply_answer(Answer::reject(done.error())));
  };
  if (command->waits_for_disk) {
    boost::asio::post(disk_work_, std::move(run));
  } else {
    run();
  }
}

Result<std::shared_ptr<SettingsStore>> Bridge::store_of(std::uint32_t rid) {
  std::lock_guard lock(stores_mutex_);
  auto found = stores_.find(rid);
  if (found == stores_.end()) return Error{"resource id " + std::to_string(rid) + " is invalid"};
  return found->second;
}

Result<json> Bridge::store_load(const Args& args) {
  const std::string& path = args.text(0);
  if (std::find(std::begin(page_stores), std::end(page_stores), path) == std::end(page_stores)) {
    return Error{"invalid store name: " + path};
  }
  auto store = app_.stores.open(path);
  if (!store) return Error{store.error()};
  std::lock_guard lock(stores_mutex_);
  // One resource id per store: a second load of the same file answers the same id.
  for (const auto& [rid, open] : stores_) {
    if (open == store.value()) return json(rid);
  }
  const std::uint32_t rid = next_rid_++;
  stores_.emplace(rid, store.value());
  return json(rid);
}

Result<json> Bridge::store_get(const Args& args) {
  auto store = store_of(args.number(0));
  if (!store) return Error{store.error()};
  auto value = store.value()->get(args.text(1));
  return value ? *value : json(nullptr);
}

Result<json> Bridge::store_set(const Args& args) {
  auto store = store_of(args.number(0));
  if (!store) return Error{store.error()};
  store.value()->set(args.text(1), args.value(2));
  return json(nullptr);
}

Result<json> Bridge::store_save(const Args& args) {
  auto store = store_of(args.number(0));
  if (!store) return Error{store.error()};
  auto saved = store.value()->save();
  if (!saved) return Error{saved.error()};
  return json(nullptr);
}

Result<json> Bridge::protect(const Args& args) {
  auto done = services_.protect(args.text(0));
  if (!done) return Error{done.error()};
  return json(done.value());
}

Result<json> Bridge::unprotect(const Args& args) {
  auto done = services_.unprotect(args.text(0));
  if (!done) return Error{done.error()};
  return json(done.value());
}

Result<json> Bridge::open_url(const Args& args) {
  const std::string& address = args.text(0);
  // The opener's URL scope.
  constexpr std::string_view scope[] = {"mailto:", "tel:", "http://", "https://"};
  bool in_scope = false;
  for (auto prefix : scope) in_scope = in_scope || address.starts_with(prefix);
  if (!in_scope) return Error{"Not allowed to open url " + address};
  auto opened = services_.open_url(address);
  if (!opened) return Error{opened.error()};
  return json(nullptr);
}

platform::DesktopConfig own_origin_desktop(std::string identifier, std::filesystem::path web_data_dir,
                                           std::filesystem::path runtime_dir) {
  platform::DesktopConfig config;
  config.identifier = std::move(identifier);
  config.scheme = std::string(page_scheme);
  config.own_origin = std::string(own_origin);
  config.web_data_dir = std::move(web_data_dir);
  config.runtime_dir = std::move(runtime_dir);
  // The page-wide bridge object that answers and events find before the interface has loaded.
  config.own_origin_script = std::string(page_scripts::page_bootstrap);
  return config;
}

}  // namespace ludora
