#include "shell/command_dispatcher.h"

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "core/app.h"
#include "shell/command_args.h"

namespace ludora {

namespace {

constexpr std::size_t shortest_name = 7;
constexpr std::size_t longest_name = 20;

// Table positions grouped by name length, so that a lookup compares only names of one length.
struct NameIndex {
  std::array<std::vector<const CommandSpec*>, longest_name + 1> by_length;

  NameIndex() {
    for (const CommandSpec& command : command_table()) {
      if (command.name.size() >= shortest_name && command.name.size() <= longest_name) {
        by_length[command.name.size()].push_back(&command);
      }
    }
  }
};

const NameIndex& name_index() {
  static const NameIndex index;
  return index;
}

// Answers a call at most once, whatever path the task takes.
class Reply {
 public:
  explicit Reply(std::function<void(Answer)> respond) : respond_(std::move(respond)) {}
  void operator()(Answer answer) {
    if (!respond_) return;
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
    return "unknown error";
  }
}

Task<void> run_task(App* app, const CommandSpec* command, Invocation call) {
  Reply reply(std::move(call.respond));
  std::exception_ptr failure;
  try {
    auto args = take_args(*command, call);
    if (auto* rejection = std::get_if<std::string>(&args)) {
      reply(Answer::reject(std::move(*rejection)));
      co_return;
    }
    const auto& handler = std::get<TaskHandler>(command->handler);
    Answer answer = co_await handler(*app, std::move(std::get<Args>(args)));
    reply(std::move(answer));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) reply(Answer::reject(exception_text(failure)));
}

}  // namespace

const CommandSpec* find_command(std::string_view name) {
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  for (const CommandSpec* command : name_index().by_length[name.size()]) {
    if (command->name == name) return command;
  }
  return nullptr;
}

std::variant<Args, std::string> take_args(const CommandSpec& command, const Invocation& call) {
  return read_args(command.name, command.args, call.payload, call.resolve_channel);
}

void run_command(App& app, const CommandSpec& command, Invocation call) {
  if (const auto* main = std::get_if<MainHandler>(&command.handler)) {
    Reply reply(std::move(call.respond));
    try {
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
