#pragma once
// Running coroutines to completion from a test, on one runtime shared by the test program.
#include <optional>

#include "common/runtime.h"

namespace ludora::testing {

inline Runtime& test_runtime() {
  static Runtime instance(4, 2);
  return instance;
}

template <class T>
Task<std::optional<T>> optional_of(Task<T> task) {
  co_return co_await std::move(task);
}

// co_spawn's future needs a default-constructible value, which results and answers are not.
template <class T>
T run(Task<T> task) {
  return std::move(*asio::co_spawn(test_runtime().executor(), optional_of(std::move(task)), asio::use_future).get());
}

inline void run(Task<void> task) { asio::co_spawn(test_runtime().executor(), std::move(task), asio::use_future).get(); }

}  // namespace ludora::testing
