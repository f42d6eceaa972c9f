/*
 * Tests for set_complete, which records a "frontend" or "backend" report on the App and hands the
 * windows over from splash to main once both have arrived. Each test uses a fresh TestApp, whose
 * fake windows log the calls they receive, and compares that log with hand_over.
 */
#include "core/setup_complete.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "support/app_fixture.h"

namespace ludora {
namespace {

// The whole log is compared, so the hand-over must be exactly these two calls in this order, made
// once.
const std::vector<std::string> hand_over = {"splashscreen.close", "main.show"};

TEST(SetComplete, HandOverAtTheSecondOfTheTwoReports) {
  struct Case {
    std::vector<std::string_view> reports;
    std::size_t hand_over_after;  // reports made before the windows change; 0: never
  };
  const std::vector<Case> cases = {
      {{"frontend", "backend"}, 2},
      {{"backend", "frontend"}, 2},
      {{"backend", "backend"}, 0},
      {{"backend", "backend", "frontend"}, 3},
      // Reports after the hand-over (the page loaded anew) change nothing.
      {{"frontend", "backend", "frontend", "backend"}, 2},
  };
  for (const auto& c : cases) {
    test::TestApp t;
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      ASSERT_TRUE(set_complete(t.app, c.reports[i]).ok());
      // For hand_over_after 2, the log is empty after report 1 and stays hand_over from report 2
      // on, so later reports must add no calls.
      const bool done = c.hand_over_after != 0 && i + 1 >= c.hand_over_after;
      EXPECT_EQ(t.windows.calls(), done ? hand_over : std::vector<std::string>{}) << "after report " << i + 1;
    }
  }
}

TEST(SetComplete, UnknownTaskNamesChangeNothing) {
  test::TestApp t;
  // The names differ only by case, length, emptiness or a trailing newline, so matching must be
  // exact.
  for (std::string_view name : {"Frontend", "BACKEND", "front", "backen", "", "frontend\n", "both"}) {
    auto result = set_complete(t.app, name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error(), "invalid task completed!");
  }
  EXPECT_FALSE(t.app.setup.frontend_task);
  EXPECT_FALSE(t.app.setup.backend_task);
  // The mutex stays usable after a refusal.
  ASSERT_TRUE(set_complete(t.app, "frontend").ok());
  EXPECT_TRUE(t.app.setup.frontend_task);
}

TEST(SetComplete, WorksWithoutWindows) {
  test::TestApp t;
  t.app.windows = nullptr;
  EXPECT_TRUE(set_complete(t.app, "frontend").ok());
  EXPECT_TRUE(set_complete(t.app, "backend").ok());
  EXPECT_TRUE(t.app.setup.frontend_task && t.app.setup.backend_task);
}

TEST(SetComplete, ReportsOnTwoThreadsAtOnceHandOverExactlyOnce) {
  test::TempDir dir;
  Runtime runtime(1, 1);
  SettingsStores stores(dir.path());
  // Many rounds make a real race between the reports likely. Each round gets new windows and a new
  // App, while the runtime and stores are shared.
  for (int round = 0; round < 2000; ++round) {
    test::FakeWindows windows;
    App app{.runtime = runtime, .stores = stores, .windows = &windows, .exit = [](int) {}};
    // Both threads spin until the other is ready too, so that the reports really meet.
    std::atomic<int> ready = 0;
    auto report = [&](std::string_view task) {
      ready.fetch_add(1);
      while (ready.load() < 2) {}
      EXPECT_TRUE(set_complete(app, task).ok());
    };
    std::thread front(report, "frontend");
    std::thread back(report, "backend");
    front.join();
    back.join();
    // Exactly one hand-over means neither thread missed the other's report and the two did not
    // both hand over.
    ASSERT_EQ(windows.calls(), hand_over) << "round " << round;
  }
}

}  // namespace
}  // namespace ludora
