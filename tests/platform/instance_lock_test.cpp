// The guard of our own that keeps one instance where no session bus can be had.
#include "platform/linux/gtk/instance_lock.h"

#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ludora::platform::gtk {
namespace {

using ::testing::ElementsAre;

// The empty argument, the argument with a space, non-ASCII text and an empty cwd must each come
// back unchanged through encode and then decode.
TEST(InstanceLock, HandOverKeepsTheWorkingDirectoryAndEveryArgument) {
  const std::vector<Handover> cases = {
      {{}, "/home/u/games"},
      {{"/opt/TevrinLudora.exe", "", "two words", "ünïcode"}, "/tmp/with space"},
      {{"x"}, ""},
  };
  for (const auto& handover : cases) {
    const Handover back = decode_handover(encode_handover(handover));
    EXPECT_EQ(back.cwd, handover.cwd);
    EXPECT_EQ(back.args, handover.args);
  }
}

TEST(InstanceLock, OneHolderAndASecondLaunchReachesIt) {
  const ludora::testing::TempDir folder_dir;
  const auto& folder = folder_dir.path();
  // The same folder and identifier make instances compete for one lock: acquire gives true to the
  // holder and false to any later instance.
  InstanceLock first(folder, "tevrin-Ludora");
  ASSERT_EQ(first.acquire().value(), true);
  std::optional<Handover> received;
  // The callback runs from the GLib main loop, which this test drives itself below.
  ASSERT_TRUE(first.listen([&](Handover h) { received = std::move(h); }).ok());

  InstanceLock second(folder, "tevrin-Ludora");
  ASSERT_EQ(second.acquire().value(), false);
  // Another identifier is another program.
  InstanceLock other(folder, "another-app");
  EXPECT_EQ(other.acquire().value(), true);

  // hand_over runs on its own thread because the handover is only read while this thread iterates
  // the main context.
  std::thread launch([&] { EXPECT_TRUE(second.hand_over({{"prog", "--flag"}, "/work/dir"}).ok()); });
  // Up to 300 non-blocking iterations 10 ms apart, about 3 s in all, stopping once a handover
  // arrives.
  for (int i = 0; i < 300 && !received; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  launch.join();
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->cwd, "/work/dir");
  EXPECT_THAT(received->args, ElementsAre("prog", "--flag"));
}

// A client of the holder's socket that sends bytes as the test says.
int connect_to(const std::filesystem::path& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy leaves the last byte of sun_path zero, so the path is always terminated.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(InstanceLock, SlowAndOversizedClientsNeitherHoldTheMainLoopNorHandOver) {
  using namespace std::chrono;
  const ludora::testing::TempDir folder_dir;
  const auto& folder = folder_dir.path();
  InstanceLock holder(folder, "app");
  ASSERT_EQ(holder.acquire().value(), true);
  std::vector<Handover> received;
  ASSERT_TRUE(holder.listen([&](Handover h) { received.push_back(std::move(h)); }).ok());

  // The main loop's heartbeat, and the longest it went without a beat.
  struct Beat {
    steady_clock::time_point last = steady_clock::now();
    milliseconds longest{0};
  } beat;
  // Fires every 20 ms while the loop is free. A gap much longer than that means some handler kept
  // the loop busy.
  const guint beating = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* b = static_cast<Beat*>(data);
        const auto now = steady_clock::now();
        b->longest = std::max(b->longest, duration_cast<milliseconds>(now - b->last));
        b->last = now;
        return G_SOURCE_CONTINUE;
      },
      &beat);

  std::atomic<int> finished{0};
  std::atomic<bool> slow_cut_off{false};
  // One byte every 0.9 s, for longer than the deadline; the holder closes on it.
  std::thread slow([&] {
    const int fd = connect_to(folder / "app.sock");
    const auto start = steady_clock::now();
    // Six bytes 0.9 s apart span about 5.4 s.
    for (int i = 0; i < 6; ++i) {
      // MSG_NOSIGNAL turns a send on a closed connection into an error return instead of SIGPIPE.
      // The first failed send marks the cut, which counts only if it comes within the deadline
      // plus 1.5 s.
      if (send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
        slow_cut_off = steady_clock::now() - start < InstanceLock::handover_deadline + 1500ms;
        break;
      }
      std::this_thread::sleep_for(900ms);
    }
    close(fd);
    ++finished;
  });
  // More than the limit, at once, then the end.
  std::thread oversized([&] {
    const int fd = connect_to(folder / "app.sock");
    // The single argument alone is handover_limit bytes long, so the encoded message is over the
    // limit.
    const std::string bytes = encode_handover({{std::string(InstanceLock::handover_limit, 'a')}, "/big"});
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    close(fd);
    ++finished;
  });
  // A real second launch meanwhile still gets through.
  std::thread launch([&] {
    // The delay lets the real launch arrive while both bad clients are already connected.
    std::this_thread::sleep_for(300ms);
    InstanceLock second(folder, "app");
    EXPECT_EQ(second.acquire().value(), false);
    EXPECT_TRUE(second.hand_over({{"prog"}, "/work"}).ok());
    ++finished;
  });
  // Blocking iterations run until all three threads are done and a handover has arrived, with 15 s
  // as the limit.
  const auto end = steady_clock::now() + 15s;
  while ((finished < 3 || received.empty()) && steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  slow.join();
  oversized.join();
  launch.join();
  g_source_remove(beating);

  // The old whole-client read held the loop for as long as the slow client kept sending (> 4 s).
  EXPECT_LT(beat.longest, 1500ms);
  // The holder closed the slow client's connection rather than letting it send all its bytes.
  EXPECT_TRUE(slow_cut_off);
  // Only the real launch is delivered; neither bad client produces a handover.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].cwd, "/work");
  EXPECT_THAT(received[0].args, ElementsAre("prog"));
}

TEST(InstanceLock, TheLockEndsWithItsHolderAndAStaleSocketIsReplaced) {
  const ludora::testing::TempDir folder_dir;
  const auto& folder = folder_dir.path();
  {
    InstanceLock first(folder, "app");
    ASSERT_EQ(first.acquire().value(), true);
    // Leaving this block ends the holder, which must release the lock.
    ASSERT_TRUE(first.listen([](Handover) {}).ok());
  }
  // A socket file left behind by a holder that has gone.
  std::ofstream(folder / "app.sock") << "stale";
  // Despite the leftover file at the socket's name, the next holder acquires the lock and listens
  // in its place.
  InstanceLock next(folder, "app");
  EXPECT_EQ(next.acquire().value(), true);
  EXPECT_TRUE(next.listen([](Handover) {}).ok());
}

TEST(InstanceLock, WithoutARuntimeFolderUsesAPrivateOneAndRefusesAnOpenOne) {
  // The value is kept so it can be restored at the end.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved != nullptr ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  // The process id keeps the identifier, and so the folder, apart from other runs.
  const std::string identifier = "ludora-lock-test-" + std::to_string(getpid());
  auto folder = InstanceLock::default_folder(identifier);
  ASSERT_TRUE(folder.ok()) << folder.error();
  struct stat info {};
  ASSERT_EQ(stat(folder.value().c_str(), &info), 0);
  // The folder made without XDG_RUNTIME_DIR is open to its owner only: 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  chmod(folder.value().c_str(), 0777);
  // Once opened to everyone with 0777, the same folder is refused on the next call.
  EXPECT_FALSE(InstanceLock::default_folder(identifier).ok());
  std::filesystem::remove_all(folder.value());
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace ludora::platform::gtk
