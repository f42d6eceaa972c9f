#pragma once
// Reading a call's arguments by key and type, and the bridge's rejection texts, for the
// program's own commands and the plug-in commands alike.
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/command.h"

namespace ludora {

// The arguments of specs, taken by key in their order, each read as its type; or the rejection
// text for the first that is missing or not of its type. command is the name the texts give.
std::variant<Args, std::string> read_args(std::string_view command, std::span<const ArgSpec> specs,
                                          const std::variant<nlohmann::json, BytesPayload>& payload,
                                          const ChannelResolver& resolve_channel);

// The JSON reader's description of a value that is not of the expected type, for example
// "invalid type: integer `5`, expected a string".
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

// "Command " + name + " not found".
std::string unknown_command_text(std::string_view name);

}  // namespace ludora
