#pragma once
// An open file descriptor, closed by its owner on every path out.
#include <utility>

namespace ludora::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Lets go of the descriptor without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the one held (if any) and holds fd.
  void reset(int fd = -1);
  // Closes it now, for a caller that must know whether the close failed (errno tells why).
  bool close();

 private:
  int fd_ = -1;
};

}  // namespace ludora::platform
