#pragma once
// Routes the interface's named commands to their handlers.
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/command.h"

namespace ludora {

// The commands in the dispatcher's handler order.
std::span<const CommandSpec> command_table();

// Runs or starts the command of the call's name. Returns false when no command has that name;
// the bridge then rejects the call. A handled call is answered exactly once.
bool command_dispatcher(App& app, Invocation call);

// The command of that name, compared only with the names of its length; null when none.
const CommandSpec* find_command(std::string_view name);

// Runs a main command at once, or starts a task command on app.runtime; answers call once.
void run_command(App& app, const CommandSpec& command, Invocation call);

// The call's arguments by key in table order, or the bridge's rejection text for the first
// argument that is missing or not of its type.
std::variant<Args, std::string> take_args(const CommandSpec& command, const Invocation& call);

}  // namespace ludora
