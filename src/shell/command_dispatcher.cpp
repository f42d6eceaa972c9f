/*
 * Finds the command for a call's name through an index of the command table grouped by name
 * length, reads the call's JSON arguments by key into typed values, and runs the handler. A main
 * handler runs at once on the calling thread, while a task handler is spawned on app.runtime as a
 * coroutine. Reply wraps the respond callback so that it fires once, whether the handler answers,
 * the arguments are rejected or an exception escapes. The rejection texts follow the wording of
 * the JSON reader's errors: invalid type, invalid value and missing required key.
 */
#include "shell/command_dispatcher.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "common/json_writer.h"
#include "core/app.h"

namespace ludora {

namespace {

// A table name shorter than 7 or longer than 20 bytes is left out of the index, and find_command
// returns null for it before any comparison.
constexpr std::size_t shortest_name = 7;
constexpr std::size_t longest_name = 20;

// Table positions grouped by name length, so that a lookup compares only names of one length.
struct NameIndex {
  // Slots are indexed by the name's length itself, so slots 0 to 6 stay empty and the size
  // longest_name + 1 makes slot 20 valid.
  std::array<std::vector<const CommandSpec*>, longest_name + 1> by_length;

  // The pointers refer to the static vector behind command_table(), so they stay valid for the
  // whole run. Each slot keeps table order, so a duplicated name resolves to its first row.
  NameIndex() {
    for (const CommandSpec& command : command_table()) {
      if (command.name.size() >= shortest_name && command.name.size() <= longest_name) {
        by_length[command.name.size()].push_back(&command);
      }
    }
  }
};

const NameIndex& name_index() {
  // A function-local static is built on the first lookup, and the language makes that
  // initialization thread-safe.
  static const NameIndex index;
  return index;
}

// A text as Rust's debug form writes it: quoted, with quotes, backslashes and control
// characters escaped. The rejection texts quote offending strings this way.
void append_debug_string(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// How the JSON reader names a value that does not fit: "integer `5`", "string \"5\"", "null"...
std::string describe(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null: return "null";
    case T::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case T::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case T::number_float: return "floating point `" + json::format_double(value.get<double>()) + "`";
    case T::string: {
      std::string out = "string ";
      append_debug_string(out, value.get_ref<const std::string&>());
      return out;
    }
    case T::array: return "sequence";
    case T::object: return "map";
    case T::binary: return "byte array";
    // A discarded value, like any type not listed, falls through to "unit value".
    case T::discarded: break;
  }
  return "unit value";
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// One argument read as its type; the mismatch description when it cannot be.
std::variant<ArgValue, std::string> read_arg(const ArgSpec& spec, const nlohmann::json& value,
                                             const Invocation& call) {
  using T = nlohmann::json::value_t;
  switch (spec.type) {
    case ArgType::text:
      if (value.is_string()) return ArgValue{value.get<std::string>()};
      return invalid_type(value, "a string");
    case ArgType::whole_number:
      // JSON integers come in either signed or unsigned form, so both are accepted and
      // range-checked. For example, 4294967296 gives "invalid value: integer `4294967296`,
      // expected u32", and -1 fails the >= 0 test. A float is a type mismatch even when it has no
      // fraction.
      if (value.type() == T::number_unsigned) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::numeric_limits<std::uint32_t>::max()) return ArgValue{static_cast<std::uint32_t>(number)};
        return "invalid value: " + describe(value) + ", expected u32";
      }
      if (value.type() == T::number_integer) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0 && number <= std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
          return ArgValue{static_cast<std::uint32_t>(number)};
        }
        return "invalid value: " + describe(value) + ", expected u32";
      }
      return invalid_type(value, "u32");
    case ArgType::channel: {
      // Without a resolver on the call, every channel argument is rejected as the wrong type.
      if (!call.resolve_channel) return invalid_type(value, "a channel");
      auto resolved = call.resolve_channel(value);
      if (auto* channel = std::get_if<std::shared_ptr<Channel>>(&resolved)) return ArgValue{std::move(*channel)};
      // The resolver's own rejection text is passed on unchanged.
      return std::get<std::string>(std::move(resolved));
    }
  }
  // This is reached only for an ArgType value outside the listed cases.
  return invalid_type(value, "a value");
}

// Answers a call at most once, whatever path the task takes.
class Reply {
 public:
  explicit Reply(std::function<void(Answer)> respond) : respond_(std::move(respond)) {}
  void operator()(Answer answer) {
    if (!respond_) return;
    // respond_ is cleared before it is called, because a moved-from std::function is not
    // guaranteed to be empty. A second call therefore does nothing, even one made from inside
    // respond.
    auto respond = std::move(respond_);
    respond_ = nullptr;
    respond(std::move(answer));
  }

 private:
  std::function<void(Answer)> respond_;
};

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // An exception that does not derive from std::exception has no text to report.
    return "unknown error";
  }
}

// The call is taken by value because the coroutine outlives the caller's frame. command points
// into the static table.
Task<void> run_task(App* app, const CommandSpec* command, Invocation call) {
  Reply reply(std::move(call.respond));
  std::exception_ptr failure;
  try {
    auto args = take_args(*command, call);
    if (auto* rejection = std::get_if<std::string>(&args)) {
      reply(Answer::reject(std::move(*rejection)));
      co_return;
    }
    // This relies on run_command spawning only commands whose handler is not a MainHandler.
    const auto& handler = std::get<TaskHandler>(command->handler);
    Answer answer = co_await handler(*app, std::move(std::get<Args>(args)));
    reply(std::move(answer));
  } catch (...) {
    // If the throw comes after reply has already run, for example from within respond, the reply
    // at the end sends nothing, because Reply answers only once.
    failure = std::current_exception();
  }
  if (failure) reply(Answer::reject(exception_text(failure)));
}

}  // namespace

const CommandSpec* find_command(std::string_view name) {
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  // For example, "window_close" is compared only with the other 12-byte names.
  for (const CommandSpec* command : name_index().by_length[name.size()]) {
    if (command->name == name) return command;
  }
  return nullptr;
}

std::variant<Args, std::string> take_args(const CommandSpec& command, const Invocation& call) {
  std::vector<ArgValue> values;
  values.reserve(command.args.size());
  for (const ArgSpec& spec : command.args) {
    // The check sits inside the loop, so a command without arguments accepts a bytes payload,
    // while any other command is rejected at its first key.
    if (std::holds_alternative<BytesPayload>(call.payload)) {
      return "command " + std::string(command.name) + " expected a value for key " + std::string(spec.key) +
             " but the IPC call used a bytes payload";
    }
    const auto& object = std::get<nlohmann::json>(call.payload);
    const nlohmann::json* value = nullptr;
    if (object.is_object()) {
      // A payload that is not an object finds no keys, so the first argument is reported missing.
      // Keys that the table does not list are ignored.
      if (auto found = object.find(spec.key); found != object.end()) value = &*found;
    }
    if (value == nullptr) {
      return "command " + std::string(command.name) + " missing required key " + std::string(spec.key);
    }
    auto read = read_arg(spec, *value, call);
    if (auto* mismatch = std::get_if<std::string>(&read)) {
      // For example, "invalid args `task` for command `set_complete`: invalid type: integer `5`,
      // expected a string".
      return "invalid args `" + std::string(spec.key) + "` for command `" + std::string(command.name) +
             "`: " + *mismatch;
    }
    values.push_back(std::get<ArgValue>(std::move(read)));
  }
  return Args(std::move(values));
}

void run_command(App& app, const CommandSpec& command, Invocation call) {
  if (const auto* main = std::get_if<MainHandler>(&command.handler)) {
    Reply reply(std::move(call.respond));
    try {
      // The handler runs synchronously on the caller's thread, and a throw from it becomes a
      // rejection carrying its text.
      reply((*main)(app));
    } catch (...) {
      reply(Answer::reject(exception_text(std::current_exception())));
    }
    return;
  }
  app.runtime.spawn(run_task(&app, &command, std::move(call)));
}

bool command_dispatcher(App& app, Invocation call) {
  const CommandSpec* command = find_command(call.name);
  if (command == nullptr) return false;
  run_command(app, *command, std::move(call));
  return true;
}

}  // namespace ludora
