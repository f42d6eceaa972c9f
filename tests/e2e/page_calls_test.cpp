// Calls into a real web view: the calls of one turn of the main loop reach the page together,
// and each keeps its order, its own outcome and its own document check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"
#include "shell/bridge.h"

namespace ludora {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::HasSubstr;

constexpr const char* page = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head><body><script>
window.seen = [];
window.record = (x) => { seen.push(x); return x; };
window.fail = (x) => { seen.push("fail:" + x); throw new Error("handler fault " + x); };
window.askOrder = () => window.webkit.messageHandlers.ludora.postMessage({ cmd: "order" })
  .then(() => { window.seenAtAnswer = seen.slice(); });
window.webkit.messageHandlers.ludora.postMessage({ cmd: "ready" });
</script></body></html>)HTML";

// One desktop with one window of the own origin, its event loop on a thread of its own; the
// window's documents as their "ready" messages name them.
class Page {
 public:
  static Page& get() {
    static Page* instance = new Page();  // the event loop runs until the process ends
    return *instance;
  }

  std::string wait_document(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, 60s, [&] { return documents_.size() >= count; })) << "page did not load";
    return documents_.size() >= count ? documents_[count - 1] : std::string();
  }
  std::size_t documents() {
    std::lock_guard lock(mutex_);
    return documents_.size();
  }

  // Queues the calls from the main thread in one go, so that they share a turn of the loop.
  std::vector<std::future<Result<std::string>>> call_in_one_turn(
      std::vector<std::pair<std::string, platform::PageCall>> calls) {
    auto outcomes = std::make_shared<std::vector<std::promise<Result<std::string>>>>(calls.size());
    std::vector<std::future<Result<std::string>>> futures;
    for (auto& promise : *outcomes) futures.push_back(promise.get_future());
    desktop_->post([this, calls = std::move(calls), outcomes]() {
      for (std::size_t i = 0; i < calls.size(); ++i) {
        desktop_->call("main", calls[i].first, calls[i].second,
                       [outcomes, i](Result<std::string> outcome) { (*outcomes)[i].set_value(std::move(outcome)); });
      }
    });
    return futures;
  }

  json value(const std::string& expression) {
    std::promise<Result<std::string>> done;
    auto future = done.get_future();
    desktop_->evaluate("main", {}, expression, [&done](Result<std::string> outcome) { done.set_value(outcome); });
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    auto outcome = future.get();
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? json::parse(outcome.value(), nullptr, false) : json();
  }

  // The page's own "order" message queues a call and answers at once, both on the main thread.
  void on_order_queue(platform::PageCall call) {
    std::lock_guard lock(mutex_);
    order_call_ = std::move(call);
  }

 private:
  Page() {
    platform::DesktopConfig config =
        own_origin_desktop("ludora-page-calls-" + std::to_string(getpid()), folder_ / "web", folder_);
    platform::WindowSpec window;
    window.label = "main";
    window.url = std::string(own_origin) + "/";
    window.title = "calls";
    window.width = 400;
    window.height = 300;
    config.windows.push_back(window);
    config.assets = [](std::string_view) { return platform::Asset{"text/html", page}; };
    config.on_message = [this](platform::PageMessage message, platform::Reply reply) {
      const std::string cmd = json::parse(message.body, nullptr, false).value("cmd", "");
      if (cmd == "order") {
        std::lock_guard lock(mutex_);
        desktop_->call("main", message.document, order_call_, nullptr);
      }
      reply(reply_value(nullptr));
      if (cmd == "ready") {
        std::lock_guard lock(mutex_);
        documents_.push_back(message.document);
        changed_.notify_all();
      }
    };
    desktop_ = platform::make_desktop(std::move(config));
    std::thread([this] { (void)desktop_->run(0, nullptr); }).detach();
  }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("ludora-page-calls-" + std::to_string(getpid()));
  std::unique_ptr<platform::Desktop> desktop_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> documents_;
  platform::PageCall order_call_;
};

platform::PageCall page_call(std::string function, std::string arguments) {
  return {std::move(function), std::move(arguments)};
}

std::vector<Result<std::string>> outcomes_of(std::vector<std::future<Result<std::string>>> futures) {
  std::vector<Result<std::string>> outcomes;
  for (auto& future : futures) {
    if (future.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "a call got no outcome";
      outcomes.push_back(Error{"no outcome"});
      continue;
    }
    outcomes.push_back(future.get());
  }
  return outcomes;
}

std::string shown(const Result<std::string>& outcome) {
  return outcome ? outcome.value() : "error: " + outcome.error();
}

TEST(PageCalls, OneTurnsCallsRunInOrderAndOnesFaultTouchesNoOther) {
  Page& page = Page::get();
  page.wait_document(1);
  const std::string document = page.wait_document(page.documents());
  page.value("seen.length = 0");

  // A throwing function, arguments that are no JSON at all (the gathered calls cannot run as a
  // whole) and arguments that are not text: each fails alone, the others run, in order.
  struct Case {
    const char* name;
    platform::PageCall faulty;
    const char* fault;
    json seen;
  };
  const Case cases[] = {
      {"a function that throws", page_call("fail", "[3]"), "handler fault 3", json{1, 2, "fail:3", 4, 5}},
      {"arguments that do not parse", page_call("record", "[3,"), "", json{1, 2, 4, 5}},
      {"arguments that are not UTF-8", page_call("record", "[\"\xff\xfe\"]"), "UTF-8", json{1, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcomes = outcomes_of(page.call_in_one_turn({
        {document, page_call("record", "[1]")},
        {"", page_call("record", "[2]")},
        {document, c.faulty},
        {"", page_call("window.record", "[4]")},
        {document, page_call("record", "[5]")},
        {"", page_call("window.noSuchFunction", "[6]")},
    }));
    ASSERT_EQ(outcomes.size(), 6u);
    EXPECT_EQ(shown(outcomes[5]), "false") << "a function the page does not have is not called";
    EXPECT_EQ(shown(outcomes[0]), "1");
    EXPECT_EQ(shown(outcomes[1]), "2");
    ASSERT_FALSE(outcomes[2]);
    EXPECT_THAT(outcomes[2].error(), HasSubstr(c.fault));
    EXPECT_EQ(shown(outcomes[3]), "4");
    EXPECT_EQ(shown(outcomes[4]), "5");
    EXPECT_EQ(page.value("seen.splice(0)"), c.seen);
  }

  // Texts of every kind reach the function as they were sent.
  const std::string text = "`${x}` \\ \" \u00e9 \u2028 </script>";
  auto echoed = outcomes_of(page.call_in_one_turn({
      {document, page_call("record", json::array({text}).dump())},
      {document, page_call("record", json::array({json{{"a", text}}}).dump())},
  }));
  EXPECT_EQ(json::parse(shown(echoed[0]), nullptr, false), json(text));
  EXPECT_EQ(json::parse(shown(echoed[1]), nullptr, false), (json{{"a", text}}));
  page.value("seen.length = 0");

  // An answer to the page does not overtake a call queued before it.
  page.on_order_queue(page_call("record", R"(["before the answer"])"));
  page.value("askOrder(), 0");
  json at_answer;
  for (int i = 0; i < 100 && !at_answer.is_array(); ++i) {
    std::this_thread::sleep_for(50ms);
    at_answer = page.value("window.seenAtAnswer || null");
  }
  EXPECT_EQ(at_answer, json::array({"before the answer"}));
}

TEST(PageCalls, CallsForADocumentThatWasReplacedFindNothing) {
  Page& page = Page::get();
  page.wait_document(1);
  const std::size_t loaded = page.documents();
  const std::string old_document = page.wait_document(loaded);
  page.value("location.reload(), 0");
  const std::string new_document = page.wait_document(loaded + 1);
  ASSERT_NE(old_document, new_document);

  auto outcomes = outcomes_of(page.call_in_one_turn({
      {old_document, page_call("record", "[7]")},
      {new_document, page_call("record", "[8]")},
      {old_document, page_call("record", "[9]")},
      {"", page_call("record", "[10]")},
      {"not a document name", page_call("record", "[11]")},
  }));
  ASSERT_EQ(outcomes.size(), 5u);
  EXPECT_EQ(shown(outcomes[0]), "false");
  EXPECT_EQ(shown(outcomes[1]), "8");
  EXPECT_EQ(shown(outcomes[2]), "false");
  EXPECT_EQ(shown(outcomes[3]), "10");
  EXPECT_EQ(shown(outcomes[4]), "false");
  EXPECT_EQ(page.value("seen"), json({8, 10}));
}

}  // namespace
}  // namespace ludora
