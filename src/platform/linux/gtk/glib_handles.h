#pragma once
// Owners of GLib, GObject and WebKit handles: every reference and allocation is released by its
// owner, never by hand.
#include <glib-object.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/handles.h"

namespace ludora::platform::gtk {

// One reference (or allocation) of T, released by Release; a GObject reference by default.
template <class T, auto Release = &g_object_unref>
using Owned = platform::Owned<T, Release>;

// A string GLib allocated.
using GText = Owned<char, &g_free>;

inline std::string text_of(const GText& text, std::string_view fallback = {}) {
  return text ? std::string(text.get()) : std::string(fallback);
}

// The error a GLib call may set through its last argument.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ~ErrorSlot() {
    if (error_ != nullptr) g_error_free(error_);
  }
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;

  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string text(std::string_view fallback) const {
    return error_ != nullptr ? std::string(error_->message) : std::string(fallback);
  }

 private:
  GError* error_ = nullptr;
};

}  // namespace ludora::platform::gtk
