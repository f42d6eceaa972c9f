#pragma once
// Waiting in a test for an effect of another thread or process.
#include <chrono>
#include <functional>
#include <thread>

namespace ludora::testing {

// Polls until check holds or a generous deadline passes.
inline bool eventually(const std::function<bool()>& check,
                       std::chrono::steady_clock::duration limit = std::chrono::seconds(15)) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return check();
}

}  // namespace ludora::testing
