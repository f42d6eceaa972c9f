#pragma once
// The member-service commands: one table row each (method, path, argument keys, header rule,
// body rule), all run by one routine on top of api_request.
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/command.h"
#include "service/api_request.h"

namespace ludora::service {

enum class PathSuffix {
  none,
  decimal,         // the whole-number argument in plain digits
  percent_encoded  // the text argument, percent-encoded for a query value
};

enum class HeaderRule {
  none,
  token  // Authorization: the token as it stands; Content-Type: application/json
};

struct BodyMember {
  std::string_view name;  // body member
  std::string_view key;   // taken from this argument
};

struct MemberCommand {
  std::string_view name;
  std::string_view method;    // "GET" or "POST"
  std::string_view path;      // after the base URL
  std::vector<ArgSpec> args;  // in the order they are taken
  PathSuffix suffix = PathSuffix::none;
  std::string_view suffix_key;
  HeaderRule headers = HeaderRule::none;
  std::vector<BodyMember> body;   // POST: named members from arguments
  std::string_view data_map_key;  // POST: or the body from json_to_form_map of this argument
};

std::span<const MemberCommand> member_commands();

// The command's request, sent to endpoint; its answer is whatever api_request gives.
Task<Answer> run_member_command(const MemberCommand& command, Args args, Endpoint endpoint);

// The dispatcher's row for a row of the member-command table, sending to the member service of
// the build.
CommandSpec member_command_spec(const MemberCommand& row);

// The dispatcher's row for get_user_ip.
CommandSpec get_user_ip_spec();

// The dispatcher's rows of this subsystem in handler order: the member-service commands with
// get_user_ip after submit_suggest.
std::vector<CommandSpec> service_command_specs();

// Percent-encodes all but the unreserved characters (letters, digits, "-", ".", "_", "~").
std::string percent_encode(std::string_view text);

}  // namespace ludora::service
