#pragma once
// Shared helpers of the shell tests: an App over a temporary folder, fake windows, and a
// collector of call answers.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "core/app.h"
#include "core/command.h"
#include "core/settings_store.h"
#include "platform/window_system.h"
#include "support/temp_dir.h"

namespace ludora::test {

using ludora::testing::read_file;
using ludora::testing::TempDir;
using ludora::testing::write_file;

// Windows that record what was done to them, in order, across threads.
class FakeWindows final : public platform::WindowSystem {
 public:
  class FakeWindow final : public platform::Window {
   public:
    FakeWindow(FakeWindows& owner, std::string label) : owner_(owner), label_(std::move(label)) {}
    Result<bool> is_minimized() override { return false; }
    Result<void> minimize() override { return note("minimize"); }
    Result<void> unminimize() override { return note("unminimize"); }
    Result<bool> is_maximized() override { return false; }
    Result<void> maximize() override { return note("maximize"); }
    Result<void> unmaximize() override { return note("unmaximize"); }
    Result<void> center() override { return note("center"); }
    Result<void> show() override { return note("show"); }
    Result<void> set_focus() override { return note("set_focus"); }
    Result<void> close() override { return note("close"); }

   private:
    Result<void> note(std::string_view what) {
      std::lock_guard lock(owner_.mutex_);
      owner_.calls_.push_back(label_ + "." + std::string(what));
      return {};
    }
    FakeWindows& owner_;
    std::string label_;
  };

  platform::Window* window(std::string_view label) override {
    if (label == "main") return &main_;
    if (label == "splashscreen") return &splash_;
    return nullptr;
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
  FakeWindow main_{*this, "main"};
  FakeWindow splash_{*this, "splashscreen"};
};

// An App over a temporary data folder, with its own runtime.
struct TestApp {
  TempDir dir;
  Runtime runtime{2, 1};
  SettingsStores stores{dir.path()};
  FakeWindows windows;
  App app{.runtime = runtime, .stores = stores, .windows = &windows, .exit = [](int) {}};
};

// Collects the answers of calls; wait() blocks until as many as expected have arrived.
class Answers {
 public:
  std::function<void(Answer)> responder() {
    return [this](Answer answer) {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
      arrived_.notify_all();
    };
  }
  std::vector<Answer> wait(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return answers_.size() >= count; });
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Answer> answers_;
};

}  // namespace ludora::test
