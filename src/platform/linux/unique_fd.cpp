/*
 * Closing of the owned descriptor; a negative value means none is held.
 */
#include "platform/unique_fd.h"

#include <unistd.h>

namespace ludora::platform {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool UniqueFd::close() { return fd_ < 0 || ::close(release()) == 0; }

}  // namespace ludora::platform
