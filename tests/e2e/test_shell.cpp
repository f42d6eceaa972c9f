// The real shell carrying test pages: the launcher's own table with "/index.html" and/or
// "/splashscreen.html" replaced by an agent page that runs the scripts a test serves it and posts
// back their outcome. Driven by the environment:
//   LUDORA_AGENT_URL   the test's loopback server
//   LUDORA_TEST_PAGES  "main", "splash" or "main,splash": which pages become agents
//   LUDORA_LOG_PROBE   when set, a log record every 200 ms (to see records reach the pages)
#include <brotli/encode.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "shell/asset_table.h"
#include "shell/shell.h"

namespace {

constexpr const char* agent_page = R"HTML(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>agent</title></head>
<body style="margin:0;height:100vh;background:#1d3557;color:#fff;font:16px sans-serif">
<div class="draggable" style="height:48px;background:#457b9d">
  <button class="non-draggable" style="margin:8px">control</button>
</div>
<p id="status">agent</p>
<script>
const AGENT = "@AGENT@";
const who = location.pathname.startsWith("/splashscreen") ? "splash" : "main";
// This document among the ones the window loads: a script taken by one that died goes to the next.
const page = Math.random().toString(36).slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The calls as the interface's transport makes them.
window.call = function (cmd, args) {
  const message = args instanceof Uint8Array ? { cmd, bytes: Array.from(args) } : { cmd, args: args || {} };
  return window.webkit.messageHandlers.ludora.postMessage(message).then((reply) =>
    reply.ok ? (reply.value === undefined ? null : reply.value) : Promise.reject(reply.error));
};
window.outcome = (promise) => promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
// Channels and events the way the transport registers them.
window.received = {};
__LUDORA__.deliver = function (id, index, text) {
  if (!(id in __LUDORA__.channels)) return false;
  (received[id] = received[id] || []).push([index, JSON.parse(text)]);
  return true;
};
window.logs = [];
__LUDORA__.listeners["log://log"] = [(event) => logs.push(event.payload)];
async function loop() {
  for (;;) {
    let script = "";
    try {
      const response = await fetch(AGENT + "/next?who=" + who + "&page=" + page);
      script = await response.text();
    } catch (error) {
      await sleep(200);
      continue;
    }
    if (!script) { await sleep(30); continue; }
    let out;
    try { out = { ok: true, value: await (0, eval)(script) }; } catch (error) { out = { ok: false, error: String(error) }; }
    try { await fetch(AGENT + "/result?who=" + who + "&page=" + page, { method: "POST", body: JSON.stringify(out) }); } catch (error) {}
  }
}
loop();
</script></body></html>
)HTML";

// Replaces every occurrence of from, scanning left to right on a copy of text and returning the
// result.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The next search starts just past the inserted text, so a replacement that itself contains from
  // is not searched again and cannot loop forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::uint8_t> brotli(const std::string& plain) {
  // Allocates the worst-case output size for this input so the one-shot compression cannot run out
  // of room.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()));
  // In/out parameter: it goes in as the buffer's capacity and comes back as the number of
  // compressed bytes actually written.
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  // Shrinks the buffer to the compressed length so only real output bytes are kept.
  out.resize(size);
  return out;
}

}  // namespace

int main() {
  const char* agent_url = std::getenv("LUDORA_AGENT_URL");
  const std::string pages = std::getenv("LUDORA_TEST_PAGES") != nullptr ? std::getenv("LUDORA_TEST_PAGES") : "";
  const ludora::AssetTable& real = ludora::embedded_assets();

  // These are static so the table built from them stays valid for the whole program. A deque does
  // not move earlier elements when one is pushed back.
  static std::deque<std::vector<std::uint8_t>> streams;
  static std::vector<ludora::AssetBlob> blobs(real.blobs.begin(), real.blobs.end());
  static std::vector<ludora::AssetEntry> entries;
  // Only meaningful when an agent URL is set. It is the index the agent blob gets in blobs,
  // appended after all the real ones.
  std::size_t agent_blob = 0;
  if (agent_url != nullptr) {
    // The page's script fetches AGENT/next for a script, runs it with indirect eval in global
    // scope, and POSTs the outcome to AGENT/result. So the placeholder must become the server's
    // base URL.
    const std::string page = replace_all(agent_page, "@AGENT@", agent_url);
    streams.push_back(brotli(page));
    agent_blob = blobs.size();
    // The blob records the compressed bytes alongside the uncompressed length of the page.
    blobs.push_back({streams.back(), page.size()});
  }
  for (const auto& entry : real.entries) {
    // This is a substring match, so "main,splash" turns both pages into agents. An empty or unset
    // LUDORA_TEST_PAGES turns neither.
    const bool main_agent = entry.key == "/index.html" && pages.find("main") != std::string::npos;
    const bool splash_agent = entry.key == "/splashscreen.html" && pages.find("splash") != std::string::npos;
    // Without LUDORA_AGENT_URL every entry keeps its real blob whatever LUDORA_TEST_PAGES says.
    // Keys, and their order, are copied unchanged.
    entries.push_back({entry.key, agent_url != nullptr && (main_agent || splash_agent) ? agent_blob : entry.blob});
  }
  static const ludora::AssetTable table{entries, blobs};

  if (std::getenv("LUDORA_LOG_PROBE") != nullptr) {
    // The thread is detached and loops forever. Every 200 ms it logs one record under each of two
    // targets, numbered from 0 upward.
    std::thread([] {
      for (int i = 0;; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ludora::log::info("e2e::probe", "probe record " + std::to_string(i));
        ludora::log::info("webview::probe", "probe record " + std::to_string(i));
      }
    }).detach();
  }
  // Runs the real shell on the patched table instead of the embedded one.
  ludora::run_shell(table, ludora::default_window_icon());
}
