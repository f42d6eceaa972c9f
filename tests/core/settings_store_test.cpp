/*
 * Tests SettingsStores, which hands out one shared SettingsStore per plain file name inside a
 * folder, and how those stores load and save. A store loads its JSON object on open and keeps
 * unknown entries. A file that is not an object is copied to a .bak file and the store starts
 * empty. set schedules a delayed write that each further change pushes back, save writes at once,
 * and closing or save_pending flushes what still waits. Forked writers are killed mid-save to show
 * the file stays whole and that leftover copies are removed on load.
 */
#include "core/settings_store.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "support/app_fixture.h"

namespace ludora {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Throws when the file is not valid JSON, which fails the test.
json file_json(const std::filesystem::path& path) { return json::parse(test::read_file(path)); }

// Counts the writes of the stores it opens and waits for them.
struct CountingStores {
  // The write callback may fire off the test thread, so the counter is changed under the mutex and
  // waiters are woken through wrote.
  explicit CountingStores(const std::filesystem::path& folder, std::chrono::milliseconds delay = 100ms)
      : stores(folder, StoreOptions{delay, [this](const std::filesystem::path&) {
                                      std::lock_guard lock(mutex);
                                      ++writes;
                                      wrote.notify_all();
                                    }}) {}
  // Waits until at least count writes or until limit passes, and returns the count either way, so
  // callers compare rather than hang.
  int wait_for_writes(int count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex);
    wrote.wait_for(lock, limit, [&] { return writes >= count; });
    return writes;
  }
  int count() {
    std::lock_guard lock(mutex);
    return writes;
  }
  std::mutex mutex;
  std::condition_variable wrote;
  int writes = 0;
  // Declared last, so it is built after mutex, wrote and writes and destroyed before them. A write
  // made while the stores close still finds a live counter.
  SettingsStores stores;
};

TEST(SettingsStores, OneStorePerFileNameSharedByItsUsers) {
  test::TempDir dir;
  SettingsStores stores(dir.path());
  auto native = stores.open("config.dat");
  auto page = stores.open("config.dat");
  auto other = stores.open("other.dat");
  ASSERT_TRUE(native.ok() && page.ok() && other.ok());
  // Opening the same name twice yields the same store object, as pointer equality shows.
  EXPECT_EQ(native.value(), page.value());
  EXPECT_NE(native.value(), other.value());

  native.value()->set("gamePath", json{{"path", "/games/"}});
  EXPECT_EQ(page.value()->get("gamePath"), json({{"path", "/games/"}}));
  page.value()->set("user", json{{"token", "abc"}});
  // A change made through either handle is visible through the other, while a different name is a
  // separate store.
  EXPECT_NE(native.value()->get("user"), std::nullopt);
  EXPECT_EQ(other.value()->get("user"), std::nullopt);
}

TEST(SettingsStores, NamesMustBePlainFileNamesInAKnownFolder) {
  test::TempDir dir;
  SettingsStores stores(dir.path());
  // Rejected: empty and dot names, separators of either kind, absolute paths, and control
  // characters including DEL.
  for (std::string_view name : {"", ".", "..", "../config.dat", "a/b", "/etc/passwd", "sub\\x", "a\nb", "a\x7f"}) {
    EXPECT_FALSE(stores.open(name).ok()) << name;
  }
  // The system reads a name up to its NUL: this would be a second store over config.dat.
  auto cut = stores.open(std::string_view("config.dat\0x", 12));
  ASSERT_FALSE(cut.ok());
  // The message keeps every byte: 20 characters of prefix plus the 12 of the name make 32.
  EXPECT_EQ(cut.error(), std::string("invalid store name: config.dat\0x", 32));
  EXPECT_EQ(cut.failure().kind, ErrorKind::invalid);
  SettingsStores nowhere{std::filesystem::path{}};
  // A store set with an empty folder rejects every name as invalid.
  EXPECT_EQ(nowhere.open("config.dat").failure().kind, ErrorKind::invalid);
}

TEST(SettingsStore, EntriesAndTheirOperations) {
  test::TempDir dir;
  SettingsStores stores(dir.path());
  auto store = stores.open("config.dat").value();
  // A missing key gives nullopt, not a JSON null.
  EXPECT_EQ(store->get("missing"), std::nullopt);
  store->set("b", 2);
  store->set("a", json{{"x", nullptr}});
  store->set("b", "two");
  EXPECT_EQ(store->get("b"), json("two"));
  // A second set of "b" replaces its value, and entries returns the whole object.
  EXPECT_EQ(store->entries(), json({{"a", {{"x", nullptr}}}, {"b", "two"}}));
}

TEST(SettingsStore, ExistingFileIsLoadedAndUnknownEntriesKept) {
  test::TempDir dir;
  const json before = {{"user", {{"token", "protected"}}}, {"someone_else", {1, 2, {{"deep", true}}}}};
  test::write_file(dir / "config.dat", before.dump());
  {
    SettingsStores stores(dir.path());
    auto store = stores.open("config.dat").value();
    // Loaded as it is, including entries this program never writes.
    EXPECT_EQ(store->entries(), before);
    store->set("gamePath", json{{"path", "/g/"}});
    ASSERT_TRUE(store->save().ok());
  }
  json after = before;
  after["gamePath"] = {{"path", "/g/"}};
  EXPECT_EQ(file_json(dir / "config.dat"), after);
  // A readable file gets no backup.
  EXPECT_FALSE(std::filesystem::exists(dir / "config.dat.bak"));
}

TEST(SettingsStore, FileThatIsNotAJsonObjectGivesAnEmptyStoreAndIsKeptAside) {
  // Truncated JSON, valid JSON that is not an object, and bytes that are not UTF-8 all count as
  // unreadable.
  for (std::string content : {"{\"user\": {\"tok", "[1,2,3]", "\"text\"", "null", "\xff\xfe garbage"}) {
    test::TempDir dir;
    test::write_file(dir / "config.dat", content);
    SettingsStores stores(dir.path());
    auto store = stores.open("config.dat").value();
    EXPECT_EQ(store->entries(), json::object()) << content;
    // The backup already exists after open, before any save.
    EXPECT_EQ(test::read_file(dir / "config.dat.bak"), content);
    store->set("gamePath", json{{"path", "/g/"}});
    ASSERT_TRUE(store->save().ok());
    EXPECT_EQ(file_json(dir / "config.dat"), json({{"gamePath", {{"path", "/g/"}}}}));
    EXPECT_EQ(test::read_file(dir / "config.dat.bak"), content) << "the backup survives the save";
  }
}

TEST(SettingsStore, ManyChangesWithinTheDelayMakeOneWrite) {
  test::TempDir dir;
  CountingStores counting(dir.path());
  auto store = counting.stores.open("config.dat").value();
  // A hundred changes inside the default 100 ms delay.
  for (int i = 0; i < 100; ++i) store->set("n", i);
  EXPECT_EQ(counting.wait_for_writes(1), 1);
  // Nothing more comes afterwards.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(counting.count(), 1);
  EXPECT_EQ(file_json(dir / "config.dat"), json({{"n", 99}}));
}

TEST(SettingsStore, EachChangeMovesTheDelayedWriteBack) {
  test::TempDir dir;
  // A long delay, so that the pauses between changes stay well inside it on a busy machine.
  CountingStores counting(dir.path(), 600ms);
  auto store = counting.stores.open("config.dat").value();
  // Four changes 150 ms apart span about 450 ms, each gap well inside the 600 ms delay. The timer
  // keeps restarting, so no write happens until 600 ms after the last change.
  for (int i = 0; i < 4; ++i) {
    store->set("n", i);
    std::this_thread::sleep_for(150ms);
  }
  EXPECT_EQ(counting.count(), 0) << "the write waits for the last change";
  EXPECT_EQ(counting.wait_for_writes(1), 1);
  // Longer than the delay again, to show that only one write was pending.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(counting.count(), 1);
  EXPECT_EQ(file_json(dir / "config.dat"), json({{"n", 3}}));
}

TEST(SettingsStore, ExplicitSaveWritesAtOnce) {
  test::TempDir dir;
  // A 10 s delay keeps the timer out of the picture, so the one write counted is the explicit
  // save's.
  CountingStores counting(dir.path(), 10s);
  auto store = counting.stores.open("config.dat").value();
  store->set("k", "v");
  ASSERT_TRUE(store->save().ok());
  EXPECT_EQ(counting.count(), 1);
  EXPECT_EQ(file_json(dir / "config.dat"), json({{"k", "v"}}));
}

TEST(SettingsStore, PendingChangeIsWrittenWhenTheStoreCloses) {
  test::TempDir dir;
  {
    // The callback may be null. Leaving the scope destroys the stores, which writes the waiting
    // change long before its 10 s delay.
    SettingsStores stores(dir.path(), StoreOptions{10s, nullptr});
    stores.open("config.dat").value()->set("late", true);
  }
  EXPECT_EQ(file_json(dir / "config.dat"), json({{"late", true}}));
}

// The program ends without unwinding: pending changes are written first, the others not again.
TEST(SettingsStores, SavePendingWritesWaitingChangesOnly) {
  test::TempDir dir;
  CountingStores counting(dir.path(), 10s);
  auto waiting = counting.stores.open("config.dat").value();
  auto saved = counting.stores.open("other.dat").value();
  saved->set("k", 1);
  ASSERT_TRUE(saved->save().ok());
  waiting->set("token", "t");
  // other.dat has nothing pending after its save, so save_pending adds exactly one write, the one
  // for config.dat.
  const int before = counting.count();
  counting.stores.save_pending();
  EXPECT_EQ(counting.count(), before + 1);
  EXPECT_EQ(file_json(dir / "config.dat"), json({{"token", "t"}}));
}

TEST(SettingsStore, SaveIntoAFolderThatCannotExistFails) {
  test::TempDir dir;
  test::write_file(dir / "plain", "x");
  // A folder below a regular file can never be created, so save reports an error through its
  // result.
  SettingsStores stores(dir / "plain" / "sub");
  auto store = stores.open("config.dat").value();
  store->set("k", 1);
  EXPECT_FALSE(store->save().ok());
}

TEST(SettingsStore, SavesFromManyThreadsLeaveTheNewestState) {
  test::TempDir dir;
  SettingsStores stores(dir.path());
  auto store = stores.open("config.dat").value();
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // Six threads each save after every change to their own key. Concurrent saves must still leave
    // a file equal to the in-memory state.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        store->set("t" + std::to_string(t), i);
        // ASSERT inside a thread returns only from this lambda, but the failure is still recorded.
        ASSERT_TRUE(store->save().ok());
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(store->save().ok());
  EXPECT_EQ(file_json(dir / "config.dat"), store->entries());
  // Each thread's last value is 14, since i runs from 0 to 14.
  for (int t = 0; t < 6; ++t) EXPECT_EQ(store->get("t" + std::to_string(t)), json(14));
}

TEST(SettingsStore, KilledDuringSavesLeavesACompleteObject) {
  test::TempDir dir;
  const auto file = dir / "config.dat";
  std::mt19937 random(12345);
  int complete_writes_seen = 0;
  for (int round = 0; round < 30; ++round) {
    // The child never leaves this branch normally: it saves in an endless loop and ends only by
    // _exit on a failed save or by the kill.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SettingsStores stores(dir.path());
      auto store = stores.open("config.dat").value();
      // A 20 000-byte payload makes each write long enough for a kill to land inside it.
      const std::string payload(20'000, 'p');
      for (long i = 0;; ++i) {
        store->set("round", round);
        store->set("i", i);
        store->set("payload", payload);
        if (!store->save().ok()) ::_exit(3);
      }
    }
    // The first child lives until its first save is whole, however slow the disk is today; the
    // others die at random points of their saves.
    for (int waited = 0; round == 0 && !std::filesystem::exists(file) && waited < 10'000; ++waited) {
      // Polled at most 10 000 times at 1 ms, so about ten seconds at worst.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Then a random pause of 2 to 40 ms before SIGKILL.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2'000, 40'000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signal must have ended the child, not an _exit after a failed save.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << status;
    // If no save has finished yet, there is nothing to check this round.
    if (!std::filesystem::exists(file)) continue;
    const auto text = test::read_file(file);
    const auto parsed = json::parse(text, nullptr, false);
    // With exceptions off, bad input parses to a discarded value, which is not an object. A torn
    // file therefore fails here and shows its start.
    ASSERT_TRUE(parsed.is_object()) << "round " << round << ": " << text.substr(0, 60);
    // The payload must be whole as well, not only the braces.
    EXPECT_EQ(parsed["payload"].get<std::string>().size(), 20'000u);
    ++complete_writes_seen;
  }
  // At least one round must have seen a finished file, or the loop proved nothing.
  EXPECT_GT(complete_writes_seen, 0);
  // A cut write never looks like a corrupt file.
  EXPECT_FALSE(std::filesystem::exists(dir / "config.dat.bak"));
  // The next start finds the last whole state and none of the copies the cut writes left.
  SettingsStores stores(dir.path());
  auto store = stores.open("config.dat");
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_TRUE(store.value()->get("payload").has_value());
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // Only config.dat may remain, so every temporary copy a cut save left was removed when the
    // store opened.
    EXPECT_EQ(entry.path().filename(), "config.dat");
  }
}

// The copies of a save cut short, one holding an older token, next to the file and next to the
// file a link leads to; files and folders of other names stay.
TEST(SettingsStores, CopiesLeftByCutSavesGoWhenTheFileIsLoaded) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "real");
  test::write_file(dir / "real" / "target.dat", R"({"user":{"token":"new"}})");
  // config.dat is a symbolic link into real/, so cleanup has to look beside the link and beside
  // its target.
  std::filesystem::create_symlink("real/target.dat", dir / "config.dat");
  test::write_file(dir / "other.dat", R"({"a":1})");
  struct Case {
    std::filesystem::path path;
    bool removed;
  };
  // Removed only when the name is a dot, then the link's or target's file name, then a dot and
  // exactly six letters or digits.
  const std::vector<Case> cases = {
      {dir / "real" / ".target.dat.Ab3xY9", true},  // a copy of the file the link leads to
      {dir / "real" / ".target.dat.000000", true},
      {dir / ".config.dat.Qw7Er1", true},           // named after the link, from before it was one
      {dir / "real" / ".target.dat.short", false},  // not six letters or digits
      {dir / "real" / ".target.dat.Ab3xY9Z", false},
      {dir / "real" / ".target.dat.Ab-xY9", false},
      {dir / "real" / "target.dat.Ab3xY9", false},  // no leading dot
      {dir / ".other.dat.Kp2Lm8", false},           // another store's, not loaded here
  };
  for (const auto& c : cases) test::write_file(c.path, R"({"user":{"token":"old"}})");
  // A directory whose name fits the pattern is kept.
  std::filesystem::create_directories(dir / "real" / ".target.dat.Dir123");

  SettingsStores stores(dir.path());
  auto store = stores.open("config.dat");
  ASSERT_TRUE(store.ok()) << store.error();
  // The value comes from the link target, not from any copy holding the old token.
  EXPECT_EQ(store.value()->get("user"), json({{"token", "new"}}));
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.path), !c.removed) << c.path;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "real" / ".target.dat.Dir123"));
}

}  // namespace
}  // namespace ludora
