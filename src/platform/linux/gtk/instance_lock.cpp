/*
 * Keeps one running instance per user and lets later launches pass it their working directory and
 * arguments. The process whose acquire takes the flock on the lock file calls listen, which binds
 * the socket and watches it on the GLib main loop. Each connection from the same user gets a
 * Reader that collects bytes until the peer closes, the deadline passes or the limit is crossed. A
 * launch whose acquire returns false calls hand_over instead. Only a client that closes cleanly in
 * time has its bytes decoded and passed to the callback.
 */
#include "platform/linux/gtk/instance_lock.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/system_error.h"
#include "platform/linux/private_folder.h"

namespace ludora::platform::gtk {

namespace {

std::string errno_text(const char* what) { return std::string(what) + ": " + system_error_text(errno); }

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // sun_path must hold the path and its NUL, so with Linux's 108-byte sun_path a 107-character
  // path fits and a 108-character one is refused.
  if (text.size() >= sizeof address.sun_path) return Error{"socket path too long: " + text};
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

}  // namespace

// Example: cwd "/home" with args {"a", "b"} gives "/home\0a\0b\0", 10 bytes; an empty cwd still
// yields one NUL.
std::string encode_handover(const Handover& handover) {
  std::string bytes = handover.cwd;
  bytes += '\0';
  for (const auto& arg : handover.args) {
    bytes += arg;
    bytes += '\0';
  }
  return bytes;
}

// The first NUL-ended piece is the cwd and the rest are args. The loop stops once start reaches
// the end, so the final NUL adds no empty argument, while "/x\0\0" gives one empty argument.
Handover decode_handover(const std::string& bytes) {
  Handover handover;
  std::size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    std::string part = bytes.substr(start, end - start);
    if (first) {
      handover.cwd = std::move(part);
      first = false;
    } else {
      handover.args.push_back(std::move(part));
    }
    start = end + 1;
  }
  return handover;
}

// One accepted client; watch and timer are GLib source ids, 0 once that source is gone.
struct InstanceLock::Reader {
  InstanceLock* owner = nullptr;
  UniqueFd fd;
  unsigned watch = 0;
  unsigned timer = 0;
  std::string bytes;
};

InstanceLock::InstanceLock(std::filesystem::path folder, std::string identifier)
    : folder_(std::move(folder)), identifier_(std::move(identifier)) {}

// finish erases the reader it is given, so this empties readers_ without delivering any partial
// hand-over. The socket file is unlinked only when listen opened one.
InstanceLock::~InstanceLock() {
  while (!readers_.empty()) finish(readers_.back().get(), false);
  if (watch_ != 0) g_source_remove(watch_);
  if (listen_fd_) {
    listen_fd_.reset();
    unlink((folder_ / (identifier_ + ".sock")).c_str());
  }
}

Result<std::filesystem::path> InstanceLock::default_folder(const std::string& identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime);
  }
  // A folder of our own in /tmp; refuse one that someone else owns or that others can enter.
  std::filesystem::path folder = "/tmp/" + identifier + "-" + std::to_string(getuid());
  if (auto made = make_private_folder(folder); !made) return made.failure();
  return folder;
}

// O_NOFOLLOW refuses a symlink at the lock path; the flock lasts as long as lock_fd_ stays open.
Result<bool> InstanceLock::acquire() {
  const auto path = folder_ / (identifier_ + ".lock");
  lock_fd_.reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock_fd_) return Error{errno_text("open lock")};
  if (flock(lock_fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return Error{errno_text("flock")};
}

Result<void> InstanceLock::listen(std::function<void(Handover)> on_handover) {
  on_handover_ = std::move(on_handover);
  const auto path = folder_ / (identifier_ + ".sock");
  auto address = socket_address(path);
  if (!address) return address.failure();
  listen_fd_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listen_fd_) return Error{errno_text("socket")};
  // We hold the lock, so a socket file left there belongs to a process that has ended.
  unlink(path.c_str());
  // umask is process-wide; 077 during bind gives the socket file owner-only permissions.
  const mode_t old_mask = umask(077);
  const int bound = bind(listen_fd_.get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un));
  umask(old_mask);
  if (bound != 0) return Error{errno_text("bind")};
  if (::listen(listen_fd_.get(), 8) != 0) return Error{errno_text("listen")};
  watch_ =
      g_unix_fd_add(listen_fd_.get(), G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&InstanceLock::on_connection), this);
  return {};
}

// A failed accept or another user's peer is closed on return, and the listen watch stays because
// every path returns G_SOURCE_CONTINUE.
int InstanceLock::on_connection(int fd, unsigned /*condition*/, void* data) {
  auto* self = static_cast<InstanceLock*>(data);
  UniqueFd peer(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!peer) return G_SOURCE_CONTINUE;
  // Only the same user may hand over a launch.
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != getuid()) {
    return G_SOURCE_CONTINUE;
  }
  auto reader = std::make_unique<Reader>();
  reader->owner = self;
  reader->fd = std::move(peer);
  reader->watch = g_unix_fd_add(reader->fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                reinterpret_cast<GUnixFDSourceFunc>(&InstanceLock::on_readable), reader.get());
  // Whichever comes first, end of input or this timer, calls finish, which removes the other
  // source.
  reader->timer =
      g_timeout_add(static_cast<guint>(handover_deadline.count()), &InstanceLock::on_deadline, reader.get());
  self->readers_.push_back(std::move(reader));
  return G_SOURCE_CONTINUE;
}

// Reads until the socket would block. End of input delivers; any other error, or more than
// handover_limit (65536) bytes, ends the client undelivered. finish destroys the Reader, so
// nothing touches reader after it.
int InstanceLock::on_readable(int fd, unsigned /*condition*/, void* data) {
  auto* reader = static_cast<Reader*>(data);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      reader->bytes.append(buffer, static_cast<std::size_t>(n));
      if (reader->bytes.size() > handover_limit) break;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (n < 0 && errno == EINTR) continue;
    reader->watch = 0;  // this source ends with the return below
    reader->owner->finish(reader, n == 0);
    return G_SOURCE_REMOVE;
  }
  reader->watch = 0;
  reader->owner->finish(reader, false);
  return G_SOURCE_REMOVE;
}

int InstanceLock::on_deadline(void* data) {
  auto* reader = static_cast<Reader*>(data);
  reader->timer = 0;
  reader->owner->finish(reader, false);
  return G_SOURCE_REMOVE;
}

// The bytes are moved out first because the erase destroys the Reader holding them.
void InstanceLock::finish(Reader* reader, bool whole) {
  if (reader->watch != 0) g_source_remove(reader->watch);
  if (reader->timer != 0) g_source_remove(reader->timer);
  reader->fd.reset();
  std::string bytes = std::move(reader->bytes);
  std::erase_if(readers_, [reader](const std::unique_ptr<Reader>& held) { return held.get() == reader; });
  if (whole && on_handover_) on_handover_(decode_handover(bytes));
}

// Up to 100 connects 50 ms apart, about five seconds, wait for a holder that is not listening yet.
// Closing fd on return ends the holder's input, which is what makes it deliver.
Result<void> InstanceLock::hand_over(const Handover& handover) {
  auto address = socket_address(folder_ / (identifier_ + ".sock"));
  if (!address) return address.failure();
  const std::string bytes = encode_handover(handover);
  std::string last_error = "no listener";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return Error{errno_text("socket")};
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) == 0) {
      std::size_t sent = 0;
      while (sent < bytes.size()) {
        const ssize_t n = write(fd.get(), bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      if (sent == bytes.size()) return {};
      return Error{"hand-over cut short"};
    }
    last_error = errno_text("connect");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Error{last_error};
}

}  // namespace ludora::platform::gtk
