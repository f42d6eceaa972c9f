// Name lookup and argument extraction of the command dispatcher, in calls per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shell/command_dispatcher.h"

namespace {

using namespace ludora;

// The lookups cycle through every table name plus two misses, so the rate averages hits and
// misses; the modulo wraps the index back to 0.
void BM_LookupTableNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (const auto& command : command_table()) names.emplace_back(command.name);
  names.emplace_back("get_user_infoo");  // a miss of a length in use
  names.emplace_back("no");              // a miss by length alone
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_command(names[i]));
    i = (i + 1) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupTableNames);

// The lookup uses the invocation's name while the arguments are taken by the gift spec, so the two
// costs are measured independently of each other. The invocation carries one field more than the
// spec asks for.
void BM_LookupAndTakeArgs(benchmark::State& state) {
  const CommandSpec gift{
      "ex_game_gift", {{"token", ArgType::text}, {"id", ArgType::text}, {"account", ArgType::text}}, MainHandler()};
  const Invocation call{
      "set_complete",
      nlohmann::json{{"token", std::string(64, 't')}, {"id", "1024"}, {"account", "player-1"}, {"task", "frontend"}},
      nullptr, nullptr};
  for (auto _ : state) {
    const CommandSpec* found = find_command(call.name);
    benchmark::DoNotOptimize(found);
    auto args = take_args(gift, call);
    benchmark::DoNotOptimize(args);
  }
  // One item per iteration makes the reported rate calls per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupAndTakeArgs);

// The spec asks for a whole number, but the id arrives as a JSON string.
void BM_TakeArgsRejection(benchmark::State& state) {
  const CommandSpec notice{"get_notice_detail", {{"id", ArgType::whole_number}}, MainHandler()};
  const Invocation call{"get_notice_detail", nlohmann::json{{"id", "5"}}, nullptr, nullptr};
  for (auto _ : state) {
    auto args = take_args(notice, call);
    benchmark::DoNotOptimize(args);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TakeArgsRejection);

}  // namespace
