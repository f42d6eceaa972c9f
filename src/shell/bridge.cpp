#include "shell/bridge.h"

#include <atomic>
#include <utility>

#include "core/settings_store.h"

namespace ludora {

namespace {

using json = nlohmann::json;

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

constexpr std::string_view plugin_prefix = "plugin:";

// The reader's words for a value that is not of the expected kind.
std::string kind_of(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + dump(value) + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + dump(value) + "`";
    case json::value_t::number_float: return "floating point `" + dump(value) + "`";
    case json::value_t::string: return "string " + dump(value);
    case json::value_t::array: return "sequence";
    default: return "map";
  }
}

std::string mismatch(const json& value, std::string_view expected) {
  return "invalid type: " + kind_of(value) + ", expected " + std::string(expected);
}

// A key of a plug-in command's arguments, or the rejection text naming it.
std::variant<json, std::string> take(const json& args, std::string_view command, std::string_view key) {
  auto found = args.find(key);
  if (found == args.end()) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
  }
  return *found;
}

std::string invalid(std::string_view key, std::string_view command, const std::string& why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + why;
}

// Channels are told apart by the id the page gave them; the bridge keeps no table of them.
std::variant<std::shared_ptr<Channel>, std::string> resolve_channel(const PageChannel::Evaluate& evaluate,
                                                                    const std::string& label, const json& value) {
  if (value.is_object()) {
    auto id = value.find("__ludoraChannel");
    if (id != value.end() && id->is_number_integer() && id->get<std::int64_t>() >= 0) {
      return std::shared_ptr<Channel>(std::make_shared<PageChannel>(evaluate, label, id->get<std::uint64_t>()));
    }
  }
  return mismatch(value, "a channel");
}

}  // namespace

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

std::string emit_script(std::string_view event, const json& payload) {
  return "window.__LUDORA__&&window.__LUDORA__.emit(" + script_string(event) + "," + dump(payload) + ")";
}

PageChannel::PageChannel(Evaluate evaluate, std::string label, std::uint64_t id)
    : evaluate_(std::move(evaluate)), label_(std::move(label)), id_(id) {}

std::optional<std::string> PageChannel::send(std::string message) {
  std::uint64_t index;
  {
    // Indexes are taken and scripts queued under one lock, so they reach the page in order.
    std::lock_guard lock(state_->mutex);
    if (state_->gone) return "the page side of channel " + std::to_string(id_) + " is gone";
    index = state_->next_index++;
    std::string script = "!!(window.__LUDORA__&&window.__LUDORA__.deliver&&window.__LUDORA__.deliver(" +
                         std::to_string(id_) + "," + std::to_string(index) + "," + script_string(message) + "))";
    std::weak_ptr<State> state = state_;
    evaluate_(label_, std::move(script), [state](Result<std::string> outcome) {
      if (outcome && outcome.value() == "true") return;
      if (auto alive = state.lock()) {
        std::lock_guard lock(alive->mutex);
        alive->gone = true;
      }
    });
  }
  return std::nullopt;
}

Bridge::Bridge(App& app, Capability capability, BridgeServices services)
    : app_(app), capability_(std::move(capability)), services_(std::move(services)) {}

void Bridge::handle(const platform::PageMessage& message, platform::Reply reply) {
  auto settle = [reply](const Answer& answer) { reply(reply_answer(answer)); };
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

  const auto bytes = body.find("bytes");
  const bool raw = bytes != body.end() && bytes->is_array();
  if (name.starts_with(plugin_prefix)) {
    if (!capability_.allows(message.label, local, name)) {
      settle(Answer::reject(name + " not allowed on window " + message.label));
      return;
    }
    if (raw) {
      settle(Answer::reject("command " + name + " expected a JSON object but the IPC call used a bytes payload"));
      return;
    }
    const auto args = body.find("args");
    plugin_command(message, name, args != body.end() && args->is_object() ? *args : json::object(), settle, reply);
    return;
  }

  Invocation call;
  call.name = name;
  if (raw) {
    BytesPayload payload;
    for (const json& b : *bytes) {
      payload.bytes.push_back(b.is_number_unsigned() ? static_cast<std::uint8_t>(b.get<unsigned>() & 0xff) : 0);
    }
    call.payload = std::move(payload);
  } else {
    const auto args = body.find("args");
    call.payload = args != body.end() && args->is_object() ? *args : json::object();
  }
  call.resolve_channel = [evaluate = services_.evaluate, label = message.label](const json& value) {
    return resolve_channel(evaluate, label, value);
  };
  // The dispatcher answers a call it handles; one it does not know is rejected here.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  call.respond = [settle, answered](Answer answer) {
    if (!answered->exchange(true)) settle(answer);
  };
  if (!services_.dispatch(app_, std::move(call)) && !answered->exchange(true)) {
    settle(Answer::reject("Command " + name + " not found"));
  }
}

void Bridge::plugin_command(const platform::PageMessage& /*message*/, const std::string& name, const json& args,
                            const std::function<void(Answer)>& settle, const platform::Reply& reply) {
  const std::string_view command = std::string_view(name).substr(plugin_prefix.size());
  const std::string_view sub = command.substr(command.find('|') + 1);
  auto text_arg = [&](std::string_view key) -> Result<std::string> {
    auto value = take(args, sub, key);
    if (auto* error = std::get_if<std::string>(&value)) return Error{*error};
    const json& found = std::get<json>(value);
    if (!found.is_string()) return Error{invalid(key, sub, mismatch(found, "a string"))};
    return found.get<std::string>();
  };
  auto store_of = [&]() -> Result<std::shared_ptr<SettingsStore>> {
    auto value = take(args, sub, "rid");
    if (auto* error = std::get_if<std::string>(&value)) return Error{*error};
    const json& rid = std::get<json>(value);
    if (!rid.is_number_integer() || rid.get<std::int64_t>() < 0) return Error{invalid("rid", sub, mismatch(rid, "u32"))};
    std::lock_guard lock(stores_mutex_);
    auto found = stores_.find(rid.get<std::uint64_t>());
    if (found == stores_.end()) return Error{"resource id " + dump(rid) + " is invalid"};
    return found->second;
  };

  if (command == "store|load") {
    auto path = text_arg("path");
    if (!path) return settle(Answer::reject(path.error()));
    auto store = app_.stores.open(path.value());
    if (!store) return settle(Answer::reject(store.error()));
    std::lock_guard lock(stores_mutex_);
    // One resource id per store: a second load of the same file answers the same id.
    for (const auto& [rid, open] : stores_) {
      if (open == store.value()) return reply(reply_value(rid));
    }
    const std::uint64_t rid = next_rid_++;
    stores_.emplace(rid, store.value());
    return reply(reply_value(rid));
  }
  if (command == "store|get" || command == "store|set" || command == "store|save") {
    auto store = store_of();
    if (!store) return settle(Answer::reject(store.error()));
    SettingsStore& target = *store.value();
    if (sub == "save") {
      auto saved = target.save();
      return saved ? reply(reply_value(nullptr)) : settle(Answer::reject(saved.error()));
    }
    auto key = text_arg("key");
    if (!key) return settle(Answer::reject(key.error()));
    if (sub == "get") {
      auto value = target.get(key.value());
      return reply(reply_value(value ? *value : json(nullptr)));
    }
    auto value = take(args, sub, "value");
    if (auto* error = std::get_if<std::string>(&value)) return settle(Answer::reject(*error));
    target.set(key.value(), std::get<json>(value));
    return reply(reply_value(nullptr));
  }
  if (command == "protect|protect" || command == "protect|unprotect") {
    auto text = text_arg("text");
    if (!text) return settle(Answer::reject(text.error()));
    auto done = sub == "protect" ? services_.protect(text.value()) : services_.unprotect(text.value());
    return done ? settle(Answer::text(done.value())) : settle(Answer::reject(done.error()));
  }
  if (command == "opener|open_url") {
    auto url = text_arg("url");
    if (!url) return settle(Answer::reject(url.error()));
    const std::string& address = url.value();
    // The opener's URL scope.
    constexpr std::string_view scope[] = {"mailto:", "tel:", "http://", "https://"};
    bool in_scope = false;
    for (auto prefix : scope) in_scope = in_scope || address.starts_with(prefix);
    if (!in_scope) return settle(Answer::reject("Not allowed to open url " + address));
    auto opened = services_.open_url(address);
    return opened ? settle(Answer::null()) : settle(Answer::reject(opened.error()));
  }
  settle(Answer::reject("Command " + name + " not found"));
}

std::string page_bootstrap_script() {
  return R"JS(
(function () {
  var g = window.__LUDORA__ || (window.__LUDORA__ = {});
  g.channels = g.channels || {};
  g.nextChannelId = g.nextChannelId || 1;
  g.listeners = g.listeners || {};
  // Until the interface's transport takes over: no channel exists yet, events reach listeners.
  g.deliver = g.deliver || function (id) { return false; };
  g.emit = g.emit || function (event, payload) {
    (g.listeners[event] || []).slice().forEach(function (handler) {
      try { handler({ event: event, payload: payload }); } catch (error) { setTimeout(function () { throw error; }); }
    });
  };

  // Links to other origins open with the desktop's default handler instead of in the page.
  window.addEventListener("click", function (event) {
    if (event.button !== 0 || event.altKey || event.metaKey || event.defaultPrevented) return;
    var anchor = event.target && event.target.closest ? event.target.closest("a") : null;
    if (!anchor || !anchor.href) return;
    if (!(anchor.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    var url;
    try { url = new URL(anchor.href, window.location.href); } catch (error) { return; }
    if (url.origin === window.location.origin) return;
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    event.preventDefault();
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.ludora) {
      handlers.ludora.postMessage({ cmd: "plugin:opener|open_url", args: { url: url.href } });
    }
  });
})();
)JS";
}

}  // namespace ludora
