// The bridge's commands, one row each, in the dispatcher's handler order. A row lists the
// argument keys in the order they are taken and either a main handler (runs at once on the
// main thread) or a task handler (runs as a task of its own on the runtime).
#include <iterator>
#include <vector>

#include "core/setup_complete.h"
#include "games/download.h"
#include "games/installed_games.h"
#include "service/member_commands.h"
#include "shell/command_dispatcher.h"
#include "shell/window_commands.h"

namespace ludora {

namespace {

std::vector<CommandSpec> build_rows() {
  std::vector<CommandSpec> rows = {
      // 1: start-up reports and the splash-to-main hand-over.
      {"set_complete", {{"task", ArgType::text}}, TaskHandler(set_complete_command)},

      // 2-4: the title bar's window operations on "main".
      {"window_minimize", {}, MainHandler(window_minimize)},
      {"window_maximize", {}, MainHandler(window_maximize)},
      {"window_close", {}, MainHandler(window_close)},

      // 37: streams a game or tool into the game directory; the outcome travels on onEvent.
      {"download",
       {{"url", ArgType::text}, {"file", ArgType::text}, {"model", ArgType::text}, {"onEvent", ArgType::channel}},
       TaskHandler(download_command)},

      // 38: starts a program or opens a file.
      {"start_procedure", {{"path", ArgType::text}}, TaskHandler(start_procedure)},

      // 39: the installed games.
      {"get_recent_game", {}, MainHandler(get_recent_game)},
  };
  // 5-36: the member-service commands (their method, path, arguments and body are rows of the
  // member-command table) and, at 32, the client's address, region and operating system.
  auto service_rows = service::service_command_specs();
  rows.insert(rows.begin() + 4, std::make_move_iterator(service_rows.begin()),
              std::make_move_iterator(service_rows.end()));
  return rows;
}

const std::vector<CommandSpec>& rows() {
  static const std::vector<CommandSpec> table = build_rows();
  return table;
}

}  // namespace

std::span<const CommandSpec> command_table() { return rows(); }

}  // namespace ludora
