/*
 * Holds one installed sink in an atomic pointer; write looks it up on each call and drops the
 * record while none is installed.
 */
#include "common/log.h"

#include <atomic>

namespace ludora::log {

namespace {
std::atomic<Sink> installed_sink{nullptr};
}  // namespace

void set_sink(Sink sink) { installed_sink.store(sink, std::memory_order_release); }

void write(Level level, std::string_view target, std::string_view message) {
  if (const Sink sink = installed_sink.load(std::memory_order_acquire)) sink(level, target, message);
}

}  // namespace ludora::log
