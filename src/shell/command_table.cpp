// The bridge's commands, one row each, in the dispatcher's handler order. A row lists the
// argument keys in the order they are taken and either a main handler (runs at once on the
// main thread) or a task handler (runs as a task of its own on the runtime).
#include <vector>

#include "games/download.h"
#include "games/installed_games.h"
#include "shell/command_dispatcher.h"
#include "shell/setup_complete.h"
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

      // 5-31: the member-service commands, in this order:
      //   get_box_config, get_carousel_list, get_notice_list, get_notice_detail (id: whole_number),
      //   get_login_qrcode, get_login_status, get_user_info, get_game_list, get_game_gift,
      //   ex_game_gift, ex_game_recharge, get_game_detail, get_verify_code, bind_mobile,
      //   real_name_auth, bind_invite_code, get_sign_info, ex_sign, ex_daily_gift, get_user_data,
      //   get_recharge_list, create_order, check_order_status, get_transfer_reward,
      //   get_user_favorites, submit_wish, submit_suggest.

      // 32: get_user_ip.

      // 33-36: get_game_tools, download_game_tool, get_game_tool_detail, submit_gift_code.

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
