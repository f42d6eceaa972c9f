#pragma once
// Owners of what the system and its libraries hand out: stdio streams, OpenSSL and GLib objects
// (descriptors: platform/unique_fd.h). Every one is released by its owner, never by hand, on
// every path out.
#include <cstdio>
#include <memory>

#include "platform/unique_fd.h"

namespace ludora::platform {

template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

// One object (or reference) of T, released by Release.
template <class T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

inline constexpr auto close_stream = [](std::FILE* file) { std::fclose(file); };
using OwnedStream = Owned<std::FILE, close_stream>;

}  // namespace ludora::platform
