#pragma once
// Routes the interface's named commands to their handlers.
#include <span>

#include "shell/command.h"

namespace ludora {

// The commands in the dispatcher's handler order.
std::span<const CommandSpec> command_table();

// Runs or starts the command of the call's name. Returns false when no command has that name;
// the bridge then rejects the call. A handled call is answered exactly once.
bool command_dispatcher(App& app, Invocation call);

}  // namespace ludora
