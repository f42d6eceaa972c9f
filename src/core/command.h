#pragma once
// What a command of the bridge is: its arguments, its answer, and the page's channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "common/runtime.h"

namespace ludora {

struct App;

// A message channel that the page created and passed with one call.
class Channel {
 public:
  virtual ~Channel() = default;
  // Hands one message (a JSON text) to the page; an error once the page side is gone.
  virtual Result<void> send(std::string message) = 0;
};

// The answer of a call: a text, null, or a rejection text (only the bridge rejects).
class Answer {
 public:
  enum class Kind { text, null, rejection };
  static Answer text(std::string value) { return Answer(Kind::text, std::move(value)); }
  static Answer null() { return Answer(Kind::null, {}); }
  static Answer reject(std::string reason) { return Answer(Kind::rejection, std::move(reason)); }
  Kind kind() const { return kind_; }
  const std::string& value() const { return value_; }
  bool operator==(const Answer&) const = default;

 private:
  Answer(Kind kind, std::string value) : kind_(kind), value_(std::move(value)) {}
  Kind kind_;
  std::string value_;
};

// Arguments that arrived as raw bytes instead of a JSON object.
struct BytesPayload {
  std::vector<std::uint8_t> bytes;
};

// Turns an argument value into the page's channel, or gives the reader's mismatch description.
using ChannelResolver = std::function<std::variant<std::shared_ptr<Channel>, std::string>(const nlohmann::json&)>;

// One call from a page. respond must be called exactly once.
struct Invocation {
  std::string name;
  std::variant<nlohmann::json, BytesPayload> payload;
  ChannelResolver resolve_channel;
  std::function<void(Answer)> respond;
};

// text: a JSON string; whole_number: an integer from 0 to 4,294,967,295; channel: the page's
// channel object; value: any JSON value, null included.
enum class ArgType { text, whole_number, channel, value };

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

// Arguments taken in table order, each already of its declared type.
using ArgValue = std::variant<std::string, std::uint32_t, std::shared_ptr<Channel>, nlohmann::json>;

class Args {
 public:
  explicit Args(std::vector<ArgValue> values) : values_(std::move(values)) {}
  const std::string& text(std::size_t i) const { return std::get<std::string>(values_.at(i)); }
  std::uint32_t number(std::size_t i) const { return std::get<std::uint32_t>(values_.at(i)); }
  std::shared_ptr<Channel> channel_ptr(std::size_t i) const {
    return std::get<std::shared_ptr<Channel>>(values_.at(i));
  }
  const nlohmann::json& value(std::size_t i) const { return std::get<nlohmann::json>(values_.at(i)); }

 private:
  std::vector<ArgValue> values_;
};

// A command that runs at once on the main thread, inside the dispatcher.
using MainHandler = std::function<Answer(App&)>;
// A command that runs as a task of its own on the asynchronous runtime.
using TaskHandler = std::function<Task<Answer>(App&, Args)>;

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  std::variant<MainHandler, TaskHandler> handler;
};

}  // namespace ludora
