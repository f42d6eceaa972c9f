// The page bridge in a real web view: invoke round trips and channel messages into the page,
// each beside a bare window of the same desktop layer whose handler answers at once and whose
// messages are each one evaluation of their own, with no bridge and no gathering in between.
// Every iteration measures the bare window and the shell back to back (the order alternating),
// and the counters give the shell's rate over the bare one's, pair by pair: min, median, max.
// Needs a display:
//   xvfb-run -a dbus-run-session <build>/bench/bench_shell
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/settings_store.h"
#include "platform/desktop.h"
#include "shell/bridge.h"
#include "shell/command_dispatcher.h"

namespace ludora {
namespace {

constexpr const char* bench_page = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head><body>
<script>
const handler = window.webkit.messageHandlers.ludora;
// n calls in all, by `inFlight` chains of sequential calls at once.
window.roundTrips = async (n, inFlight) => {
  const start = performance.now();
  const chain = async (calls) => {
    for (let i = 0; i < calls; i++) await handler.postMessage({ cmd: "bench_noop", args: {} });
  };
  await Promise.all(Array.from({ length: inFlight }, () => chain(n / inFlight)));
  handler.postMessage({ cmd: "bench_done", args: { ms: performance.now() - start } });
};
window.expectMessages = (n) => {
  let count = 0;
  __LUDORA__.channels[1] = true;
  __LUDORA__.deliver = (id, index, text) => {
    JSON.parse(text);
    if (++count === n) handler.postMessage({ cmd: "bench_done", args: {} });
    return true;
  };
};
handler.postMessage({ cmd: "bench_ready", args: {} });
</script></body></html>)HTML";

// One desktop with the two windows, its event loop on a thread of its own.
class Harness {
 public:
  static Harness& get() {
    static Harness* harness = new Harness();  // left running until the process ends
    return *harness;
  }

  // Seconds the page took for n round trips, in_flight at a time.
  double round_trips(const std::string& label, int n, int in_flight) {
    reset();
    desktop_->evaluate(label, {}, "roundTrips(" + std::to_string(n) + "," + std::to_string(in_flight) + ")", nullptr);
    return wait_done().value("ms", 0.0) / 1000.0;
  }

  // Seconds from the first send to the page having parsed the last of n messages.
  double channel_messages(const std::string& label, int n) {
    desktop_->evaluate(label, {}, "expectMessages(" + std::to_string(n) + ")", nullptr);
    reset();
    const std::string message = R"({"event":"downloadProgress","data":{"downloadedMb":12.34,"totalMb":100.0}})";
    const auto start = std::chrono::steady_clock::now();
    if (label == "shell") {
      PageChannel channel(
          [this](std::string l, std::string doc, platform::PageCall c, platform::EvalDone d) {
            desktop_->call(std::move(l), std::move(doc), std::move(c), std::move(d));
          },
          label, {}, 1);
      for (int i = 0; i < n; ++i) (void)channel.send(message);
    } else {
      const std::string text = script_string(message);
      for (int i = 0; i < n; ++i) {
        desktop_->evaluate(label, {}, "__LUDORA__.deliver(1," + std::to_string(i) + "," + text + ")", nullptr);
      }
    }
    wait_done();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  Harness() : app_{.runtime = runtime_, .stores = stores_, .windows = nullptr, .exit = [](int) {}} {
    platform::DesktopConfig config =
        own_origin_desktop("ludora-bench-" + std::to_string(getpid()), folder_ / "web", folder_);
    for (const char* label : {"bare", "shell"}) {
      platform::WindowSpec window;
      window.label = label;
      window.url = std::string(own_origin) + "/";
      window.title = label;
      window.width = 400;
      window.height = 300;
      config.windows.push_back(window);
    }
    config.assets = [](std::string_view) { return platform::Asset{"text/html", bench_page}; };
    config.on_message = [this](platform::PageMessage message, platform::Reply reply) {
      const auto body = nlohmann::json::parse(message.body, nullptr, false);
      const std::string cmd = body.value("cmd", "");
      if (cmd == "bench_ready" || cmd == "bench_done") {
        reply(reply_value(nullptr));
        std::lock_guard lock(mutex_);
        if (cmd == "bench_ready")
          ++ready_;
        else
          done_ = body.value("args", nlohmann::json::object());
        changed_.notify_all();
      } else if (message.label == "bare") {
        reply(R"({"ok":true,"value":null})");
      } else {
        bridge_->handle(message, std::move(reply));
      }
    };
    desktop_ = platform::make_desktop(std::move(config));
    app_.windows = &desktop_->windows();
    BridgeServices services;
    services.call = [this](std::string l, std::string doc, platform::PageCall c, platform::EvalDone d) {
      desktop_->call(std::move(l), std::move(doc), std::move(c), std::move(d));
    };
    services.dispatch = [](App& app, Invocation call) { return command_dispatcher(app, std::move(call)); };
    bridge_ = std::make_unique<Bridge>(app_, Capability{"main", {}}, std::move(services));
    std::thread([this] { (void)desktop_->run(0, nullptr); }).detach();
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ready_ == 2; })) {
      std::fputs("the bench pages did not load\n", stderr);
      std::_Exit(1);
    }
    // Results are printed before main returns; skip the teardown of a running event loop.
    std::atexit([] {
      std::fflush(stdout);
      std::_Exit(0);
    });
  }
  void reset() {
    std::lock_guard lock(mutex_);
    done_.reset();
  }
  nlohmann::json wait_done() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_.has_value(); });
    return *done_;
  }

  std::filesystem::path folder_ = std::filesystem::temp_directory_path() / ("ludora-bench-" + std::to_string(getpid()));
  Runtime runtime_{2, 1};
  SettingsStores stores_{folder_};
  App app_;
  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<Bridge> bridge_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int ready_ = 0;
  std::optional<nlohmann::json> done_;
};

constexpr int round_trips_per_iteration = 480;
constexpr int messages_per_iteration = 5000;

// One pair per iteration: the bare window and the shell, first one then the other in turn.
// seconds(label) measures one pass of `items` items.
template <class Measure>
void pairs(benchmark::State& state, int items, Measure seconds) {
  std::vector<double> bare_rates, shell_rates, ratios;
  for (auto _ : state) {
    const bool bare_first = state.iterations() % 2 == 0;
    double bare = 0, shell = 0;
    if (bare_first) bare = seconds("bare");
    shell = seconds("shell");
    if (!bare_first) bare = seconds("bare");
    state.SetIterationTime(bare + shell);
    bare_rates.push_back(items / bare);
    shell_rates.push_back(items / shell);
    ratios.push_back(bare / shell);
  }
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  state.counters["bare_per_s"] = median(bare_rates);
  state.counters["shell_per_s"] = median(shell_rates);
  state.counters["x_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["x_median"] = median(ratios);
  state.counters["x_max"] = *std::max_element(ratios.begin(), ratios.end());
}

void BM_InvokeRoundTrips(benchmark::State& state) {
  Harness& harness = Harness::get();
  const int in_flight = static_cast<int>(state.range(0));
  pairs(state, round_trips_per_iteration,
        [&](const char* label) { return harness.round_trips(label, round_trips_per_iteration, in_flight); });
}
BENCHMARK(BM_InvokeRoundTrips)->ArgName("in_flight")->Arg(1)->Arg(16)->Iterations(9)->UseManualTime();

void BM_ChannelMessagesIntoThePage(benchmark::State& state) {
  Harness& harness = Harness::get();
  pairs(state, messages_per_iteration,
        [&](const char* label) { return harness.channel_messages(label, messages_per_iteration); });
}
BENCHMARK(BM_ChannelMessagesIntoThePage)->Iterations(9)->UseManualTime();

}  // namespace
}  // namespace ludora
