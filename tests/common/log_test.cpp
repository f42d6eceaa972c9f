// The logging front: records reach the installed sink unchanged, and nowhere without one.
#include "common/log.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace ludora {
namespace {

using Record = std::tuple<log::Level, std::string, std::string>;
std::vector<Record> received;

void record(log::Level level, std::string_view target, std::string_view message) {
  received.emplace_back(level, std::string(target), std::string(message));
}

TEST(LogFront, HandsEveryRecordToTheInstalledSinkOnly) {
  received.clear();
  log::set_sink(nullptr);
  log::info("app_lib", "before");

  log::set_sink(&record);
  log::info("app_lib::helpers", "下载完成");
  log::warn("webview", "w");
  log::error("app_lib", "e");
  // Filtering by level is the sink's business, not the front's.
  log::write(log::Level::debug, "app_lib", "d");

  log::set_sink(nullptr);
  log::error("app_lib", "after");

  const std::vector<Record> expected = {
      {log::Level::info, "app_lib::helpers", "下载完成"},
      {log::Level::warn, "webview", "w"},
      {log::Level::error, "app_lib", "e"},
      {log::Level::debug, "app_lib", "d"},
  };
  EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace ludora
