/*
 * Checks the member command table against a loopback HTTP peer that echoes each request target
 * inside a status 200 envelope, so every answer proves which request produced it. Arguments come
 * from kTexts by key, with 42 for each whole-number argument. The fixture's send runs one command,
 * checks that exactly one request arrived and that the answer is the echo, and returns that
 * request. The tests pin each command's method, target, headers and body, get_user_data's query
 * encoding, bad data texts and tokens, and that spec and dispatcher rows follow the table.
 */
#include "service/member_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "support/loopback_http.h"
#include "support/run_task.h"

namespace ludora::service {
namespace {

using testing::LoopbackHttp;
using testing::Received;
using testing::Reply;
using testing::run;

// The argument values every case draws from, by key.
const std::map<std::string, std::string> kTexts = {
    {"token", "tok-1"},
    {"id", "12"},
    {"account", "a1"},
    {"mobile", "13800000000"},
    {"data", R"({"paytype":1,"sum":"30","note":null})"},
};

// Builds arguments in the command's own order: a whole-number argument always gets 42, any other
// takes its override or else its kTexts entry. kTexts.at throws std::out_of_range for a key found
// in neither, so a command with a new text key fails here. Example: get_notice_detail has one
// whole-number argument, so its target ends id=42.
Args args_for(const MemberCommand& command, std::map<std::string, std::string> overrides = {}) {
  std::vector<ArgValue> values;
  for (const auto& arg : command.args) {
    if (arg.type == ArgType::whole_number) {
      values.emplace_back(std::uint32_t{42});
    } else {
      std::string key(arg.key);
      values.emplace_back(overrides.count(key) ? overrides[key] : kTexts.at(key));
    }
  }
  return Args(std::move(values));
}

// Linear search of member_commands; an unknown name throws with that name instead of quietly
// running another command.
const MemberCommand& command_named(std::string_view name) {
  for (const auto& command : member_commands()) {
    if (command.name == name) return command;
  }
  throw std::out_of_range(std::string(name));
}

class MemberCommands : public ::testing::Test {
 protected:
  LoopbackHttp peer{[](const Received& request, Reply& reply) {
    reply.send(200, "application/json", R"({"status":200,"msg":"ok","data":")" + request.target + "\"}");
  }};

  // An empty path, so each command's own target, such as /api/Box/Setup/index, is what reaches the
  // peer.
  Endpoint endpoint() const { return Endpoint{peer.url("")}; }

  // Runs the command and gives what the service received.
  Received send(std::string_view name, std::map<std::string, std::string> overrides = {}) {
    // The peer keeps every request of the fixture, so the count before the call is what tells the
    // new one apart.
    const auto before = peer.received().size();
    const auto& command = command_named(name);
    auto answer = run(run_member_command(command, args_for(command, std::move(overrides)), endpoint()));
    EXPECT_EQ(answer.kind(), Answer::Kind::text);
    auto received = peer.received();
    EXPECT_EQ(received.size(), before + 1) << name;
    // On a wrong count an empty Received goes back, so the caller's checks fail instead of reading
    // a request that is not there.
    if (received.size() != before + 1) return {};
    const auto& request = received.back();
    EXPECT_EQ(answer.value(), R"({"status":200,"msg":"ok","data":")" + request.target + "\"}") << name;
    return request;
  }
};

TEST_F(MemberCommands, EachSendsItsMethodPathHeadersAndBody) {
  // The body expected from the data text in kTexts: each member becomes a string, so 1 turns into
  // "1" and null into an empty string.
  const nlohmann::json data_map = {{"paytype", "1"}, {"sum", "30"}, {"note", ""}};
  struct Case {
    const char* name;
    const char* method;
    const char* target;
    bool token_headers;
    nlohmann::json body;  // null: no body
  };
  // token_headers marks commands that send the token as Authorization; get_user_data's target
  // carries the whole data text, percent-encoded, as its type.
  const Case cases[] = {
      {"get_box_config", "GET", "/api/Box/Setup/index", false, nullptr},
      {"get_carousel_list", "GET", "/api/Box/Carousel/getCarousel", false, nullptr},
      {"get_notice_list", "GET", "/api/Box/Notice/list", false, nullptr},
      {"get_notice_detail", "GET", "/api/Box/Notice/getDetail?id=42", false, nullptr},
      {"get_login_qrcode", "GET", "/index/Api/getUniaccQrcode?pid=", false, nullptr},
      {"get_login_status", "POST", "/index/Index/checkAuth", false, {{"token", "tok-1"}}},
      {"get_user_info", "GET", "/api/Member/Api/getUserInfo", true, nullptr},
      {"get_game_list", "GET", "/index/Index/getGameList", false, nullptr},
      {"get_game_gift", "POST", "/api/Member/Api/getGameGift", true, {{"gid", "12"}}},
      {"ex_game_gift", "POST", "/api/Member/Api/gameGift", true, {{"gid", "12"}, {"account", "a1"}}},
      {"ex_game_recharge", "POST", "/api/Member/Api/gameExchangeHandle", true, data_map},
      {"get_game_detail", "POST", "/index/Index/getGameinfo", false, {{"id", "12"}}},
      {"get_verify_code", "POST", "/api/Member/Memberlist/sendSms", false, {{"mobile", "13800000000"}}},
      {"bind_mobile", "POST", "/api/Member/Memberlist/update", false, data_map},
      {"real_name_auth", "POST", "/api/Member/Memberlist/updates", false, data_map},
      {"bind_invite_code", "POST", "/api/Member/Api/submitDindInv", true, data_map},
      {"get_sign_info", "GET", "/api/Member/Api/getSigngiftinfo", true, nullptr},
      {"ex_sign", "GET", "/api/Member/Api/signin", true, nullptr},
      {"ex_daily_gift", "GET", "/api/Member/Api/memberDailyCollection", true, nullptr},
      {"get_user_data", "GET",
       "/api/Member/Api/getUserData?type="
       R"(%7B%22paytype%22%3A1%2C%22sum%22%3A%2230%22%2C%22note%22%3Anull%7D)",
       true, nullptr},
      {"get_recharge_list", "GET", "/api/Member/Api/rechargeGiftListAndMemberList", true, nullptr},
      {"create_order", "POST", "/api/Pays/CreatePayment", false, data_map},
      {"check_order_status", "POST", "/api/Pays/PaymentState", false, data_map},
      {"get_transfer_reward", "POST", "/api/Member/Api/giftGameRse", true, data_map},
      {"get_user_favorites", "GET", "/api/Member/Api/getCollect", true, nullptr},
      {"submit_wish", "POST", "/api/Member/Api/gameWish", true, data_map},
      {"submit_suggest", "POST", "/api/Member/Api/submitGameSuggest", true, data_map},
      {"get_game_tools", "GET", "/api/Member/Api/getGameToolList", false, nullptr},
      {"download_game_tool", "POST", "/api/Member/Api/toolDown", false, {{"id", "12"}}},
      {"get_game_tool_detail", "POST", "/api/Member/Api/toolView", false, {{"id", "12"}}},
      {"submit_gift_code", "POST", "/api/Member/Api/submitExchangeCode", true, data_map},
  };

  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    covered.insert(c.name);
    auto request = send(c.name);
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.header_count("Authorization"), c.token_headers ? 1u : 0u);
    if (c.token_headers) {
      EXPECT_EQ(request.header("Authorization"), "tok-1");  // no scheme word
    }
    const bool post = std::string_view(c.method) == "POST";
    // Content-Type goes with the token headers or with any POST, so only a GET without a token has
    // none.
    EXPECT_EQ(request.header_count("Content-Type"), c.token_headers || post ? 1u : 0u);
    if (c.token_headers || post) {
      EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    // A null case body means an empty request body, even for a token GET that carries
    // Content-Type.
    if (c.body.is_null()) {
      EXPECT_EQ(request.body, "");
    } else {
      auto body = nlohmann::json::parse(request.body);
      EXPECT_EQ(body, c.body);
      // Every member arrives as a string, whatever JSON type it had in the data text.
      for (const auto& [name, value] : body.items()) EXPECT_TRUE(value.is_string()) << name;
    }
  }
  // The table holds exactly these commands, in the bridge's order.
  std::vector<std::string> names;
  // The table must equal the case list in order, so a command added to the table must be added
  // here at the same place.
  for (const auto& command : member_commands()) names.emplace_back(command.name);
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.emplace_back(c.name);
  EXPECT_EQ(names, expected);
}

TEST_F(MemberCommands, AnUnusableDataTextStillSendsAnEmptyBody) {
  // Plain text, an array, an empty text and an object followed by more text all fail to give an
  // object, and the body is still {}.
  for (const char* data : {"not json", "[1,2]", "", R"({"a":1} x)"}) {
    auto request = send("check_order_status", {{"data", data}});
    EXPECT_EQ(request.body, "{}") << data;
    EXPECT_EQ(request.header("Content-Type"), "application/json");
  }
}

TEST_F(MemberCommands, UserDataKindsPassUnchangedAndOtherTextIsEncoded) {
  // The seven kinds go into the query as they are; any other text is percent-encoded byte by byte
  // in UTF-8, with space as %20 and / as %2F.
  for (const char* kind : {"accountRecharge", "balance", "growth", "gameRecharge", "gameRes", "wish", "suggest"}) {
    EXPECT_EQ(send("get_user_data", {{"data", kind}}).target, std::string("/api/Member/Api/getUserData?type=") + kind);
  }
  EXPECT_EQ(send("get_user_data", {{"data", "a b&c=d#e/中"}}).target,
            "/api/Member/Api/getUserData?type=a%20b%26c%3Dd%23e%2F%E4%B8%AD");
}

TEST_F(MemberCommands, AnEmptyTokenIsStillSent) {
  // The header is sent whenever the command takes a token, even an empty one.
  auto request = send("get_user_info", {{"token", ""}});
  ASSERT_EQ(request.header_count("Authorization"), 1u);
  EXPECT_EQ(request.header("Authorization"), "");
}

TEST_F(MemberCommands, ATokenWithALineBreakSendsNothing) {
  const auto& command = command_named("get_user_info");
  // A line break in the token makes the command answer builder error, and the peer saw no
  // connection at all.
  auto answer = run(run_member_command(command, args_for(command, {{"token", "tok\r\nX-Injected: 1"}}), endpoint()));
  EXPECT_EQ(answer, Answer::text("builder error"));
  EXPECT_EQ(peer.connections(), 0);
}

TEST(MemberCommandRows, CarryTheArgumentsOfTheirCommand) {
  // Each spec repeats its command's argument keys and types in order and carries a TaskHandler.
  for (const auto& command : member_commands()) {
    auto spec = member_command_spec(command);
    EXPECT_EQ(spec.name, command.name);
    ASSERT_EQ(spec.args.size(), command.args.size()) << command.name;
    for (std::size_t i = 0; i < spec.args.size(); ++i) {
      EXPECT_EQ(spec.args[i].key, command.args[i].key);
      EXPECT_EQ(spec.args[i].type, command.args[i].type);
    }
    EXPECT_TRUE(std::holds_alternative<TaskHandler>(spec.handler));
  }
  auto notice = member_command_spec(command_named("get_notice_detail"));
  ASSERT_EQ(notice.args.size(), 1u);
  EXPECT_EQ(notice.args[0].type, ArgType::whole_number);
  auto gift = member_command_spec(command_named("ex_game_gift"));
  ASSERT_EQ(gift.args.size(), 3u);
  EXPECT_EQ(gift.args[0].key, "token");
  EXPECT_EQ(gift.args[1].key, "id");
  EXPECT_EQ(gift.args[2].key, "account");
  EXPECT_TRUE(get_user_ip_spec().args.empty());
}

TEST(MemberCommandRows, DispatcherRowsFollowTheTableWithTheAddressLookupAfterTheSuggestion) {
  std::vector<std::string_view> expected;
  // Expected order: the table, with get_user_ip placed right after submit_suggest.
  for (const auto& command : member_commands()) {
    expected.push_back(command.name);
    if (command.name == "submit_suggest") expected.push_back("get_user_ip");
  }
  std::vector<std::string_view> names;
  for (const auto& row : service_command_specs()) {
    names.push_back(row.name);
    // get_user_ip has its own spec; every other row is checked against the spec of the command it
    // names.
    auto spec = row.name == "get_user_ip" ? get_user_ip_spec() : member_command_spec(command_named(row.name));
    ASSERT_EQ(row.args.size(), spec.args.size()) << row.name;
    for (std::size_t k = 0; k < row.args.size(); ++k) {
      EXPECT_EQ(row.args[k].key, spec.args[k].key) << row.name;
      EXPECT_EQ(row.args[k].type, spec.args[k].type) << row.name;
    }
  }
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace ludora::service
