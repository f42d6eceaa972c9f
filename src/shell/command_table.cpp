// The bridge's commands, one row each, in the dispatcher's handler order. A row lists the
// argument keys in the order they are taken and either a main handler (runs at once on the
// main thread) or a task handler (runs as a task of its own on the runtime).
#include <vector>

#include "games/download.h"
#include "games/installed_games.h"
#include "service/member_commands.h"
#include "shell/command_dispatcher.h"
#include "core/setup_complete.h"
#include "shell/window_commands.h"

namespace ludora {

namespace {

const std::vector<CommandSpec>& rows() {
  static const std::vector<CommandSpec> table = {
      // 1: start-up reports and the splash-to-main hand-over.
      {"set_complete", {{"task", ArgType::text}}, TaskHandler(set_complete_command)},

      // 2-4: the title bar's window operations on "main".
      {"window_minimize", {}, MainHandler(window_minimize)},
      {"window_maximize", {}, MainHandler(window_maximize)},
      {"window_close", {}, MainHandler(window_close)},

      // 5-31: the member-service commands; their method, path, arguments and body are rows of
      // the member-command table.
      service::member_command_spec("get_box_config"),
      service::member_command_spec("get_carousel_list"),
      service::member_command_spec("get_notice_list"),
      service::member_command_spec("get_notice_detail"),
      service::member_command_spec("get_login_qrcode"),
      service::member_command_spec("get_login_status"),
      service::member_command_spec("get_user_info"),
      service::member_command_spec("get_game_list"),
      service::member_command_spec("get_game_gift"),
      service::member_command_spec("ex_game_gift"),
      service::member_command_spec("ex_game_recharge"),
      service::member_command_spec("get_game_detail"),
      service::member_command_spec("get_verify_code"),
      service::member_command_spec("bind_mobile"),
      service::member_command_spec("real_name_auth"),
      service::member_command_spec("bind_invite_code"),
      service::member_command_spec("get_sign_info"),
      service::member_command_spec("ex_sign"),
      service::member_command_spec("ex_daily_gift"),
      service::member_command_spec("get_user_data"),
      service::member_command_spec("get_recharge_list"),
      service::member_command_spec("create_order"),
      service::member_command_spec("check_order_status"),
      service::member_command_spec("get_transfer_reward"),
      service::member_command_spec("get_user_favorites"),
      service::member_command_spec("submit_wish"),
      service::member_command_spec("submit_suggest"),

      // 32: the client's address, region and operating system.
      service::get_user_ip_spec(),

      // 33-36: more member-service commands.
      service::member_command_spec("get_game_tools"),
      service::member_command_spec("download_game_tool"),
      service::member_command_spec("get_game_tool_detail"),
      service::member_command_spec("submit_gift_code"),

      // 37: streams a game or tool into the game directory; the outcome travels on onEvent.
      {"download",
       {{"url", ArgType::text}, {"file", ArgType::text}, {"model", ArgType::text}, {"onEvent", ArgType::channel}},
       TaskHandler(download_command)},

      // 38: starts a program or opens a file.
      {"start_procedure", {{"path", ArgType::text}}, TaskHandler(start_procedure)},

      // 39: the installed games.
      {"get_recent_game", {}, MainHandler(get_recent_game)},
  };
  return table;
}

}  // namespace

std::span<const CommandSpec> command_table() { return rows(); }

}  // namespace ludora
