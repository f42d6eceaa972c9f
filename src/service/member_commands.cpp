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

const std::vector<MemberCommand>& table() {
  using P = PathSuffix;
  using H = HeaderRule;
  static const std::vector<MemberCommand> rows = {
      {"get_box_config", "GET", "/api/Box/Setup/index", {}},
      {"get_carousel_list", "GET", "/api/Box/Carousel/getCarousel", {}},
      {"get_notice_list", "GET", "/api/Box/Notice/list", {}},
      {"get_notice_detail", "GET", "/api/Box/Notice/getDetail?id=", {{"id", ArgType::whole_number}}, P::decimal, "id"},
      {"get_login_qrcode", "GET", "/index/Api/getUniaccQrcode?pid=", {}},
      {"get_login_status", "POST", "/index/Index/checkAuth", {kToken}, P::none, {}, H::none, {{"token", "token"}}},
      {"get_user_info", "GET", "/api/Member/Api/getUserInfo", {kToken}, P::none, {}, H::token},
      {"get_game_list", "GET", "/index/Index/getGameList", {}},
      {"get_game_gift", "POST", "/api/Member/Api/getGameGift", {kToken, kId}, P::none, {}, H::token, {{"gid", "id"}}},
      {"ex_game_gift", "POST", "/api/Member/Api/gameGift", {kToken, kId, {"account", ArgType::text}}, P::none, {},
       H::token, {{"gid", "id"}, {"account", "account"}}},
      {"ex_game_recharge", "POST", "/api/Member/Api/gameExchangeHandle", {kToken, kData}, P::none, {}, H::token, {}, "data"},
      {"get_game_detail", "POST", "/index/Index/getGameinfo", {kId}, P::none, {}, H::none, {{"id", "id"}}},
      {"get_verify_code", "POST", "/api/Member/Memberlist/sendSms", {{"mobile", ArgType::text}}, P::none, {}, H::none,
       {{"mobile", "mobile"}}},
      {"bind_mobile", "POST", "/api/Member/Memberlist/update", {kData}, P::none, {}, H::none, {}, "data"},
      {"real_name_auth", "POST", "/api/Member/Memberlist/updates", {kData}, P::none, {}, H::none, {}, "data"},
      {"bind_invite_code", "POST", "/api/Member/Api/submitDindInv", {kToken, kData}, P::none, {}, H::token, {}, "data"},
      {"get_sign_info", "GET", "/api/Member/Api/getSigngiftinfo", {kToken}, P::none, {}, H::token},
      {"ex_sign", "GET", "/api/Member/Api/signin", {kToken}, P::none, {}, H::token},
      {"ex_daily_gift", "GET", "/api/Member/Api/memberDailyCollection", {kToken}, P::none, {}, H::token},
      {"get_user_data", "GET", "/api/Member/Api/getUserData?type=", {kToken, kData}, P::percent_encoded, "data", H::token},
      {"get_recharge_list", "GET", "/api/Member/Api/rechargeGiftListAndMemberList", {kToken}, P::none, {}, H::token},
      {"create_order", "POST", "/api/Pays/CreatePayment", {kData}, P::none, {}, H::none, {}, "data"},
      {"check_order_status", "POST", "/api/Pays/PaymentState", {kData}, P::none, {}, H::none, {}, "data"},
      {"get_transfer_reward", "POST", "/api/Member/Api/giftGameRse", {kToken, kData}, P::none, {}, H::token, {}, "data"},
      {"get_user_favorites", "GET", "/api/Member/Api/getCollect", {kToken}, P::none, {}, H::token},
      {"submit_wish", "POST", "/api/Member/Api/gameWish", {kToken, kData}, P::none, {}, H::token, {}, "data"},
      {"submit_suggest", "POST", "/api/Member/Api/submitGameSuggest", {kToken, kData}, P::none, {}, H::token, {}, "data"},
      {"get_game_tools", "GET", "/api/Member/Api/getGameToolList", {}},
      {"download_game_tool", "POST", "/api/Member/Api/toolDown", {kId}, P::none, {}, H::none, {{"id", "id"}}},
      {"get_game_tool_detail", "POST", "/api/Member/Api/toolView", {kId}, P::none, {}, H::none, {{"id", "id"}}},
      {"submit_gift_code", "POST", "/api/Member/Api/submitExchangeCode", {kToken, kData}, P::none, {}, H::token, {}, "data"},
  };
  return rows;
}

std::size_t index_of(const MemberCommand& command, std::string_view key) {
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    if (command.args[i].key == key) return i;
  }
  throw std::logic_error("member command row names an argument it does not take");
}

Task<Answer> answer_with(Task<std::string> request) { co_return Answer::text(co_await std::move(request)); }

}  // namespace

std::span<const MemberCommand> member_commands() { return table(); }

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

Task<Answer> run_member_command(const MemberCommand& command, Args args, Endpoint endpoint) {
  std::string path(command.path);
  if (command.suffix == PathSuffix::decimal) {
    path += std::to_string(args.number(index_of(command, command.suffix_key)));
  } else if (command.suffix == PathSuffix::percent_encoded) {
    path += percent_encode(args.text(index_of(command, command.suffix_key)));
  }

  std::optional<HeaderMap> headers;
  if (command.headers == HeaderRule::token) {
    headers = HeaderMap{{"Authorization", args.text(index_of(command, "token"))}, {"Content-Type", "application/json"}};
  }

  std::optional<FormMap> body;
  if (command.method == "POST") {
    if (!command.data_map_key.empty()) {
      body = json_to_form_map(args.text(index_of(command, command.data_map_key)));
    } else {
      body.emplace();
      for (const auto& member : command.body) (*body)[std::string(member.name)] = args.text(index_of(command, member.key));
    }
  }
  return answer_with(api_request(std::string(command.method), std::move(path), std::move(body), std::move(headers),
                                 std::move(endpoint)));
}

CommandSpec member_command_spec(std::string_view name) {
  for (const auto& command : table()) {
    if (command.name != name) continue;
    const MemberCommand* row = &command;
    return CommandSpec{command.name, command.args, TaskHandler([row](App&, Args args) -> Task<Answer> {
                         return run_member_command(*row, std::move(args), Endpoint::member_service());
                       })};
  }
  throw std::logic_error("no member command of that name");
}

CommandSpec get_user_ip_spec() {
  return CommandSpec{"get_user_ip", {}, TaskHandler([](App&, Args) -> Task<Answer> {
                       return answer_with(get_user_ip());
                     })};
}

}  // namespace ludora::service
