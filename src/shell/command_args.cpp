/*
 * Reads a call's arguments against a command's ArgSpec list and builds the rejection texts.
 * read_args goes through the specs in order, finds each key in the JSON object payload, and
 * converts it with read_arg. It stops at the first missing key or mismatch and returns a text
 * naming the key and the command. describe and append_debug_string word values in the form the
 * comments attribute to the JSON reader, Rust's debug notation included.
 */
#include "shell/command_args.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "common/json_writer.h"

namespace ludora {

namespace {

// A text as Rust's debug form writes it: quoted, with quotes, backslashes and control
// characters escaped. The reader's descriptions quote offending strings this way.
void append_debug_string(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: {
        // C0 controls, DEL, and the C1 controls U+0080 to U+009F (UTF-8 C2 80 to C2 9F).
        unsigned control = 0x100;
        if (c < 0x20 || c == 0x7f) {
          control = c;
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
          control = static_cast<unsigned char>(text[++i]);
        }
        if (control == 0x100) {
          // Every other byte, other UTF-8 sequences included, is copied unchanged.
          out += static_cast<char>(c);
        } else {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", control);
          out += buffer;
        }
      }
    }
  }
  out += '"';
}

// How the JSON reader names a value: "integer `5`", "string \"5\"", "null", "map"...
std::string describe(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null: return "null";
    case T::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case T::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case T::number_float: return "floating point `" + ludora::json::format_double(value.get<double>()) + "`";
    case T::string: {
      std::string out = "string ";
      append_debug_string(out, value.get_ref<const std::string&>());
      return out;
    }
    case T::array: return "sequence";
    case T::object: return "map";
    case T::binary: return "byte array";
    // A discarded value falls through to "unit value".
    case T::discarded: break;
  }
  return "unit value";
}

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

// One argument read as its type; the mismatch description when it cannot be.
std::variant<ArgValue, std::string> read_arg(ArgType type, const nlohmann::json& value,
                                             const ChannelResolver& resolve_channel) {
  using T = nlohmann::json::value_t;
  // 4294967295, the largest value of a u32.
  constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
  switch (type) {
    case ArgType::text:
      if (value.is_string()) return ArgValue{value.get<std::string>()};
      return invalid_type(value, "a string");
    case ArgType::whole_number:
      // 4294967296 arrives as an unsigned number and yields "invalid value: integer `4294967296`,
      // expected u32".
      if (value.type() == T::number_unsigned) {
        const auto number = value.get<std::uint64_t>();
        if (number <= largest) return ArgValue{static_cast<std::uint32_t>(number)};
        return invalid_value(value, "u32");
      }
      // A negative number such as -1 is a wrong value, not a wrong type. A string "5" or any float
      // reaches the invalid-type text below instead.
      if (value.type() == T::number_integer) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0 && static_cast<std::uint64_t>(number) <= largest) {
          return ArgValue{static_cast<std::uint32_t>(number)};
        }
        return invalid_value(value, "u32");
      }
      return invalid_type(value, "u32");
    case ArgType::channel: {
      // Without a resolver, as on the plug-in path that passes nullptr, every channel argument is
      // rejected.
      if (!resolve_channel) return invalid_type(value, "a channel");
      auto resolved = resolve_channel(value);
      if (auto* channel = std::get_if<std::shared_ptr<Channel>>(&resolved)) return ArgValue{std::move(*channel)};
      // When the resolver does not return a channel, its own rejection text is passed on
      // unchanged.
      return std::get<std::string>(std::move(resolved));
    }
    case ArgType::value: return ArgValue{value};
  }
  // Reached only for an ArgType value that the switch does not list.
  return invalid_type(value, "a value");
}

}  // namespace

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// For "x" this gives "Command x not found".
std::string unknown_command_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::variant<Args, std::string> read_args(std::string_view command, std::span<const ArgSpec> specs,
                                          const std::variant<nlohmann::json, BytesPayload>& payload,
                                          const ChannelResolver& resolve_channel) {
  std::vector<ArgValue> values;
  values.reserve(specs.size());
  // The first failing spec ends the read. Keys not named by any spec are ignored.
  for (const ArgSpec& spec : specs) {
    const auto* object = std::get_if<nlohmann::json>(&payload);
    // A bytes payload fails at the first spec. With no specs it passes and yields empty Args.
    if (object == nullptr) {
      return "command " + std::string(command) + " expected a value for key " + std::string(spec.key) +
             " but the IPC call used a bytes payload";
    }
    const nlohmann::json* value = nullptr;
    // A JSON payload that is not an object leaves every key missing.
    if (object->is_object()) {
      if (auto found = object->find(spec.key); found != object->end()) value = &*found;
    }
    if (value == nullptr) {
      return "command " + std::string(command) + " missing required key " + std::string(spec.key);
    }
    auto read = read_arg(spec.type, *value, resolve_channel);
    if (auto* mismatch = std::get_if<std::string>(&read)) {
      // For key rid of command get this gives e.g. "invalid args `rid` for command `get`: invalid
      // type: string \"1\", expected u32".
      return "invalid args `" + std::string(spec.key) + "` for command `" + std::string(command) + "`: " + *mismatch;
    }
    values.push_back(std::get<ArgValue>(std::move(read)));
  }
  // Values keep spec order, so index i in Args is spec i, the index handlers read with text(i),
  // number(i) and value(i).
  return Args(std::move(values));
}

}  // namespace ludora
