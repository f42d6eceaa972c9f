/*
 * Defines the member-service commands as a static table of rows and turns each row into a command
 * spec whose handler runs it. run_member_command builds the request from a row and the call's
 * arguments. It appends a path suffix taken from one argument (decimal or percent-encoded), adds
 * Authorization and JSON Content-Type headers for token rows, and for POST rows makes the body
 * either from a JSON data argument or from the row's name-to-argument pairs. Each argument is
 * found by key through index_of, so a row may name only keys in its own args.
 * service_command_specs keeps table order and inserts get_user_ip after submit_suggest.
 */
#include "service/member_commands.h"

#include <cstdlib>
#include <stdexcept>

#include "service/form_map.h"
#include "service/geolocation.h"

namespace ludora::service {

namespace {

constexpr ArgSpec kToken{"token", ArgType::text};
constexpr ArgSpec kId{"id", ArgType::text};
constexpr ArgSpec kData{"data", ArgType::text};

// Built once on first use and then constant; the handlers made by member_command_spec hold
// references to these rows, which stay valid because the static vector lives until the process
// exits.
const std::vector<MemberCommand>& table() {
  using P = PathSuffix;
  using H = HeaderRule;
  static const std::vector<MemberCommand> rows = {
      {.name = "get_box_config", .method = "GET", .path = "/api/Box/Setup/index"},
      {.name = "get_carousel_list", .method = "GET", .path = "/api/Box/Carousel/getCarousel"},
      {.name = "get_notice_list", .method = "GET", .path = "/api/Box/Notice/list"},
      {.name = "get_notice_detail",
       .method = "GET",
       .path = "/api/Box/Notice/getDetail?id=",
       .args = {{"id", ArgType::whole_number}},
       .suffix = P::decimal,
       .suffix_key = "id"},
      {.name = "get_login_qrcode", .method = "GET", .path = "/index/Api/getUniaccQrcode?pid="},
      {.name = "get_login_status",
       .method = "POST",
       .path = "/index/Index/checkAuth",
       .args = {kToken},
       .body = {{"token", "token"}}},
      {.name = "get_user_info",
       .method = "GET",
       .path = "/api/Member/Api/getUserInfo",
       .args = {kToken},
       .headers = H::token},
      {.name = "get_game_list", .method = "GET", .path = "/index/Index/getGameList"},
      {.name = "get_game_gift",
       .method = "POST",
       .path = "/api/Member/Api/getGameGift",
       .args = {kToken, kId},
       .headers = H::token,
       .body = {{"gid", "id"}}},
      {.name = "ex_game_gift",
       .method = "POST",
       .path = "/api/Member/Api/gameGift",
       .args = {kToken, kId, {"account", ArgType::text}},
       .headers = H::token,
       .body = {{"gid", "id"}, {"account", "account"}}},
      {.name = "ex_game_recharge",
       .method = "POST",
       .path = "/api/Member/Api/gameExchangeHandle",
       .args = {kToken, kData},
       .headers = H::token,
       .data_map_key = "data"},
      {.name = "get_game_detail",
       .method = "POST",
       .path = "/index/Index/getGameinfo",
       .args = {kId},
       .body = {{"id", "id"}}},
      {.name = "get_verify_code",
       .method = "POST",
       .path = "/api/Member/Memberlist/sendSms",
       .args = {{"mobile", ArgType::text}},
       .body = {{"mobile", "mobile"}}},
      {.name = "bind_mobile",
       .method = "POST",
       .path = "/api/Member/Memberlist/update",
       .args = {kData},
       .data_map_key = "data"},
      {.name = "real_name_auth",
       .method = "POST",
       .path = "/api/Member/Memberlist/updates",
       .args = {kData},
       .data_map_key = "data"},
      {.name = "bind_invite_code",
       .method = "POST",
       .path = "/api/Member/Api/submitDindInv",
       .args = {kToken, kData},
       .headers = H::token,
       .data_map_key = "data"},
      {.name = "get_sign_info",
       .method = "GET",
       .path = "/api/Member/Api/getSigngiftinfo",
       .args = {kToken},
       .headers = H::token},
      {.name = "ex_sign", .method = "GET", .path = "/api/Member/Api/signin", .args = {kToken}, .headers = H::token},
      {.name = "ex_daily_gift",
       .method = "GET",
       .path = "/api/Member/Api/memberDailyCollection",
       .args = {kToken},
       .headers = H::token},
      {.name = "get_user_data",
       .method = "GET",
       .path = "/api/Member/Api/getUserData?type=",
       .args = {kToken, kData},
       .suffix = P::percent_encoded,
       .suffix_key = "data",
       .headers = H::token},
      {.name = "get_recharge_list",
       .method = "GET",
       .path = "/api/Member/Api/rechargeGiftListAndMemberList",
       .args = {kToken},
       .headers = H::token},
      {.name = "create_order",
       .method = "POST",
       .path = "/api/Pays/CreatePayment",
       .args = {kData},
       .data_map_key = "data"},
      {.name = "check_order_status",
       .method = "POST",
       .path = "/api/Pays/PaymentState",
       .args = {kData},
       .data_map_key = "data"},
      {.name = "get_transfer_reward",
       .method = "POST",
       .path = "/api/Member/Api/giftGameRse",
       .args = {kToken, kData},
       .headers = H::token,
       .data_map_key = "data"},
      {.name = "get_user_favorites",
       .method = "GET",
       .path = "/api/Member/Api/getCollect",
       .args = {kToken},
       .headers = H::token},
      {.name = "submit_wish",
       .method = "POST",
       .path = "/api/Member/Api/gameWish",
       .args = {kToken, kData},
       .headers = H::token,
       .data_map_key = "data"},
      {.name = "submit_suggest",
       .method = "POST",
       .path = "/api/Member/Api/submitGameSuggest",
       .args = {kToken, kData},
       .headers = H::token,
       .data_map_key = "data"},
      {.name = "get_game_tools", .method = "GET", .path = "/api/Member/Api/getGameToolList"},
      {.name = "download_game_tool",
       .method = "POST",
       .path = "/api/Member/Api/toolDown",
       .args = {kId},
       .body = {{"id", "id"}}},
      {.name = "get_game_tool_detail",
       .method = "POST",
       .path = "/api/Member/Api/toolView",
       .args = {kId},
       .body = {{"id", "id"}}},
      {.name = "submit_gift_code",
       .method = "POST",
       .path = "/api/Member/Api/submitExchangeCode",
       .args = {kToken, kData},
       .headers = H::token,
       .data_map_key = "data"},
  };
  return rows;
}

// Returns the index that Args.text and Args.number are read with. A row naming a key it does not
// take throws logic_error, which points to an error in the table rather than in the caller's
// input.
std::size_t index_of(const MemberCommand& command, std::string_view key) {
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    if (command.args[i].key == key) return i;
  }
  throw std::logic_error("member command row names an argument it does not take");
}

// Wraps whatever text api_request produced, a body or a failure text, as a text answer.
Task<Answer> answer_with(Task<std::string> request) { co_return Answer::text(co_await std::move(request)); }

}  // namespace

std::span<const MemberCommand> member_commands() { return table(); }

// Keeps ASCII letters, digits and "-._~", and writes every other byte as "%" plus two upper-case
// hex digits; for example, "a b/é" becomes "a%20b%2F%C3%A9".
std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// The suffix is appended to the row's path as it stands, so each row with a suffix ends in "=" and
// the value follows it directly.
Task<Answer> run_member_command(const MemberCommand& command, Args args, Endpoint endpoint) {
  std::string path(command.path);
  // For example, get_notice_detail with id 42 requests "/api/Box/Notice/getDetail?id=42", and
  // get_user_data with data "a b" appends "a%20b" after "type=".
  if (command.suffix == PathSuffix::decimal) {
    path += std::to_string(args.number(index_of(command, command.suffix_key)));
  } else if (command.suffix == PathSuffix::percent_encoded) {
    path += percent_encode(args.text(index_of(command, command.suffix_key)));
  }

  std::optional<HeaderMap> headers;
  // Because this map already names Content-Type, api_request does not add its own default on top
  // of it.
  if (command.headers == HeaderRule::token) {
    headers = HeaderMap{{"Authorization", args.text(index_of(command, "token"))}, {"Content-Type", "application/json"}};
  }

  std::optional<FormMap> body;
  // Only POST rows get a body. A data-map row takes the whole body from its JSON text, so a data
  // argument that is not a JSON object sends the empty object {}.
  if (command.method == "POST") {
    if (!command.data_map_key.empty()) {
      body = json_to_form_map(args.text(index_of(command, command.data_map_key)));
    } else {
      // For example, ex_game_gift maps body name gid to argument id and account to account, giving
      // {"account":"…","gid":"…"} in FormMap's sorted order.
      body.emplace();
      for (const auto& member : command.body)
        (*body)[std::string(member.name)] = args.text(index_of(command, member.key));
    }
  }
  // api_request decides again between POST and GET through selects_post; the table itself only
  // uses "GET" and "POST".
  return answer_with(api_request(std::string(command.method), std::move(path), std::move(body), std::move(headers),
                                 std::move(endpoint)));
}

CommandSpec member_command_spec(const MemberCommand& row) {
  // The lambda captures row by reference, so row must outlive the spec; rows taken from table()
  // do.
  return CommandSpec{row.name, row.args, TaskHandler([&row](App&, Args args) -> Task<Answer> {
                       return run_member_command(row, std::move(args), Endpoint::member_service());
                     })};
}

CommandSpec get_user_ip_spec() {
  return CommandSpec{
      "get_user_ip", {}, TaskHandler([](App&, Args) -> Task<Answer> { return answer_with(get_user_ip()); })};
}

// Produces one spec per table row, in table order, plus get_user_ip, so the result holds one more
// spec than the table has rows.
std::vector<CommandSpec> service_command_specs() {
  std::vector<CommandSpec> specs;
  for (const auto& row : table()) {
    specs.push_back(member_command_spec(row));
    // The address lookup stands between the two groups of member-service commands.
    if (row.name == "submit_suggest") specs.push_back(get_user_ip_spec());
  }
  return specs;
}

}  // namespace ludora::service
