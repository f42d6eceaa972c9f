#pragma once
// One instance per user without a session bus: a lock file held for the life of the process and
// a Unix socket beside it over which a second launch hands over its arguments and working
// directory.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/unique_fd.h"

namespace ludora::platform::gtk {

struct Handover {
  std::vector<std::string> args;
  std::string cwd;
};

class InstanceLock {
 public:
  // A hand-over is a few hundred bytes sent at once: one larger, or slower than this, is dropped.
  static constexpr std::size_t handover_limit = std::size_t{64} * 1024;
  static constexpr std::chrono::milliseconds handover_deadline{2000};

  InstanceLock(std::filesystem::path folder, std::string identifier);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the lock; false when another process does.
  Result<bool> acquire();

  // The holder: accepts hand-overs on the main loop and passes each to on_handover. A client is
  // read only as its bytes arrive, so that none holds the main loop.
  Result<void> listen(std::function<void(Handover)> on_handover);

  // Another process holds the lock: gives it our arguments and working directory. Waits a few
  // seconds for the holder to start listening.
  Result<void> hand_over(const Handover& handover);

  // Where the lock lives when no folder is given: $XDG_RUNTIME_DIR, else a private folder in /tmp.
  static Result<std::filesystem::path> default_folder(const std::string& identifier);

 private:
  std::filesystem::path folder_;
  std::string identifier_;
  UniqueFd lock_fd_;
  UniqueFd listen_fd_;
  unsigned watch_ = 0;
  std::function<void(Handover)> on_handover_;
  struct Reader;
  std::vector<std::unique_ptr<Reader>> readers_;

  static int on_connection(int fd, unsigned condition, void* self);
  static int on_readable(int fd, unsigned condition, void* reader);
  static int on_deadline(void* reader);
  // Ends a client's reading; its hand-over reaches on_handover when it came whole.
  void finish(Reader* reader, bool whole);
};

// The wire form of a hand-over: the working directory, then each argument, each ended by NUL.
std::string encode_handover(const Handover& handover);
Handover decode_handover(const std::string& bytes);

}  // namespace ludora::platform::gtk
