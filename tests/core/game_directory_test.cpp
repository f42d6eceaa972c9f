/*
 * Tests where the game folder goes by default and how get_game_root reads, replaces and saves it.
 * default_game_root takes a DriveList (the system drive's name plus drives with byte counts) and
 * appends a fixed folder name and separator. An optional predicate can refuse directories.
 * get_game_root reads the gamePath entry of the config.dat store through the TestApp fixture. It
 * asks the drive enumerator only when that entry is unusable, saves the choice at once, and exits
 * with code 1 when drives or settings fail.
 */
#include "core/game_directory.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/drives.h"
#include "support/app_fixture.h"

namespace ludora {
namespace {

using nlohmann::json;
// Decimal gigabytes, used only to size the drives in the cases.
constexpr std::uint64_t GB = 1'000'000'000;
// Every root ends with the platform's separator, so expected strings are built with it rather than
// a literal slash.
const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));

// The list is captured by value, so the returned enumerator does not depend on the argument's
// lifetime.
DriveEnumerator drives_of(platform::DriveList list) {
  return [list] { return Result<platform::DriveList>(list); };
}

// For paths that must not look at drives. Any call records a failure but still returns an error,
// so the code under test can carry on.
DriveEnumerator never_called() {
  return []() -> Result<platform::DriveList> {
    ADD_FAILURE() << "drives enumerated although a directory is stored";
    return Error{"unexpected"};
  };
}

TEST(DefaultGameRoot, DriveChoice) {
  struct Case {
    std::string name;
    std::vector<platform::Drive> drives;
    std::string expected_root;
  };
  const std::vector<Case> cases = {
      {"the system drive is passed over", {{"C:\\", 100 * GB}, {"D:\\", 50 * GB}}, "D:\\"},
      {"the system drive alone", {{"C:\\", 100 * GB}}, "C:\\"},
      {"ties keep the earlier drive", {{"C:\\", 1 * GB}, {"D:\\", 7 * GB}, {"E:\\", 7 * GB}}, "D:\\"},
      {"a removable drive with the most bytes", {{"C:\\", 9 * GB}, {"D:\\", 5 * GB}, {"F:\\", 64 * GB}}, "F:\\"},
      {"drives with 0 bytes are never chosen", {{"C:\\", 9 * GB}, {"D:\\", 0}, {"E:\\", 0}}, "C:\\"},
      {"a full drive beside a fuller one", {{"C:\\", 9 * GB}, {"D:\\", 0}, {"E:\\", 1}}, "E:\\"},
      {"the system drive need not come first", {{"D:\\", 3 * GB}, {"C:\\", 900 * GB}}, "D:\\"},
      {"only the exact system name is passed over", {{"C:\\", 1 * GB}, {"c:\\", 2 * GB}}, "c:\\"},
      {"no drives at all", {}, "C:\\"},
  };
  for (const auto& c : cases) {
    // The DriveList's first field names the system drive.
    EXPECT_EQ(default_game_root(platform::DriveList{"C:\\", c.drives}), c.expected_root + "TevrinLudora" + sep)
        << c.name;
  }
  // On this system the home folder stands for the system drive.
  EXPECT_EQ(default_game_root({"/home/me/", {{"/home/me/", 9 * GB}, {"/mnt/data/", 2 * GB}}}),
            "/mnt/data/TevrinLudora" + sep);
  // With only the home folder listed, it is used itself, just as the system drive would be.
  EXPECT_EQ(default_game_root({"/home/me/", {{"/home/me/", 9 * GB}}}), "/home/me/TevrinLudora" + sep);
}

// A directory that may not be used (someone else's) gives way to the next choice by the same
// rule, and in the end to the system drive's.
TEST(DefaultGameRoot, RefusedDirectoriesArePassedOver) {
  struct Case {
    std::string name;
    std::vector<platform::Drive> drives;
    std::set<std::string> refused;
    std::string expected_root;
  };
  // The predicate is consulted in the same order of preference. The system drive's directory is
  // the last resort and is returned without asking, even when the predicate would refuse it.
  const std::vector<Case> cases = {
      {"the best refused, the next taken", {{"C:\\", 1 * GB}, {"D:\\", 7 * GB}, {"E:\\", 9 * GB}}, {"E:\\"}, "D:\\"},
      {"a tie partner refused", {{"C:\\", 1 * GB}, {"D:\\", 7 * GB}, {"E:\\", 7 * GB}}, {"D:\\"}, "E:\\"},
      {"all others refused", {{"C:\\", 1 * GB}, {"D:\\", 7 * GB}, {"E:\\", 9 * GB}}, {"D:\\", "E:\\"}, "C:\\"},
      {"the system drive's is taken even when refused", {{"C:\\", 1 * GB}, {"D:\\", 7 * GB}}, {"C:\\", "D:\\"}, "C:\\"},
      {"nothing refused", {{"C:\\", 1 * GB}, {"D:\\", 7 * GB}}, {}, "D:\\"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    auto usable = [&](const std::string& directory) {
      asked.push_back(directory);
      // Records every directory asked about. Refusal is keyed on its first three characters, which
      // are the drive name in these cases.
      return !c.refused.contains(directory.substr(0, 3));
    };
    EXPECT_EQ(default_game_root(platform::DriveList{"C:\\", c.drives}, usable), c.expected_root + "TevrinLudora" + sep)
        << c.name;
    // The fallback to the system drive must never go through the predicate.
    for (const auto& directory : asked)
      EXPECT_NE(directory.substr(0, 3), "C:\\") << c.name << ": the last resort is not asked";
  }
}

TEST(GetGameRoot, StoredTextIsReturnedAsStored) {
  // A non-empty stored string is returned verbatim, whether or not it ends in a separator, exists
  // or is only a blank.
  for (std::string stored : {"E:\\Games\\", "E:\\Games", "/nowhere/at/all", " "}) {
    test::TestApp t;
    auto store = t.stores.open("config.dat").value();
    // The extra member shows that reading does not rewrite the entry.
    store->set("gamePath", json{{"path", stored}, {"extra", 1}});
    EXPECT_EQ(get_game_root(t.app, never_called()), stored);
    EXPECT_EQ(store->get("gamePath"), json({{"path", stored}, {"extra", 1}})) << "left untouched";
  }
}

TEST(GetGameRoot, UnusableStoredValuesAreReplacedByTheDefaultAndSaved) {
  // Unusable: an empty or non-string path, an object without path, or a gamePath that is not an
  // object at all.
  const std::vector<json> unusable = {json{{"path", ""}},   json{{"path", 5}},   json{{"path", nullptr}},
                                      json{{"other", "x"}}, json("D:\\Games\\"), json(5),
                                      json::array()};
  for (const auto& value : unusable) {
    test::TestApp t;
    auto store = t.stores.open("config.dat").value();
    store->set("gamePath", value);
    // An unrelated entry that must survive the save.
    store->set("user", json{{"token", "kept"}});
    // D wins as the non-system drive with the most bytes.
    const auto root = get_game_root(t.app, drives_of({"C:\\", {{"C:\\", 100 * GB}, {"D:\\", 50 * GB}}}));
    EXPECT_EQ(root, "D:\\TevrinLudora" + sep) << value.dump();
    // Saved at once, beside the other entries.
    EXPECT_EQ(json::parse(test::read_file(t.dir / "config.dat")),
              json({{"gamePath", {{"path", root}}}, {"user", {{"token", "kept"}}}}));
    // Later calls read it back without the drives.
    EXPECT_EQ(get_game_root(t.app, never_called()), root);
  }
}

TEST(GetGameRoot, CorruptSettingsFileIsRewrittenWithTheDirectoryAlone) {
  test::TestApp t;
  // Truncated JSON: the store starts empty and keeps the old bytes as config.dat.bak, so the saved
  // file holds gamePath alone.
  test::write_file(t.dir / "config.dat", "{\"user\":{\"token\":\"abc\"");
  const auto root = get_game_root(t.app, drives_of({"C:\\", {{"C:\\", 1}}}));
  EXPECT_EQ(root, "C:\\TevrinLudora" + sep);
  EXPECT_EQ(json::parse(test::read_file(t.dir / "config.dat")), json({{"gamePath", {{"path", root}}}}));
  EXPECT_EQ(test::read_file(t.dir / "config.dat.bak"), "{\"user\":{\"token\":\"abc\"");
}

TEST(GetGameRootDeathTest, WhatCannotBeDoneStopsTheProgram) {
  // The threadsafe style re-runs the test binary for each death case rather than forking a process
  // that may already hold the Runtime's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    test::TestApp t;
    // A failed enumeration prints its message with the error text and exits with code 1.
    EXPECT_EXIT(get_game_root(t.app, [] { return Result<platform::DriveList>(Error{"no mounts"}); }),
                ::testing::ExitedWithCode(1), "^无法获取挂载点: no mounts\n$");
  }
  {
    test::TempDir dir;
    Runtime runtime(1, 1);
    // An empty folder makes opening any store fail as invalid (see settings_store_test). Here the
    // program ends with only a newline as output.
    SettingsStores nowhere{std::filesystem::path{}};
    App app{.runtime = runtime, .stores = nowhere, .windows = nullptr, .exit = [](int) {}};
    EXPECT_EXIT(get_game_root(app, never_called()), ::testing::ExitedWithCode(1), "^\n$");
  }
  {
    test::TempDir dir;
    test::write_file(dir / "plain", "x");
    Runtime runtime(1, 1);
    // The store folder is a plain file, so the save cannot succeed and the program exits with the
    // save-failure message and error text.
    SettingsStores unwritable(dir / "plain");
    App app{.runtime = runtime, .stores = unwritable, .windows = nullptr, .exit = [](int) {}};
    EXPECT_EXIT(get_game_root(app, drives_of({"C:\\", {{"C:\\", 1}}})), ::testing::ExitedWithCode(1),
                "^保存配置失败!: .+\n$");
  }
}

TEST(GetGameRoot, DrivesOfThisMachine) {
  test::TestApp t;
  // With no enumerator given, the real drive list is used, and the result must match
  // default_game_root on that same list.
  const auto root = get_game_root(t.app);
  auto drives = platform::enumerate_drives();
  ASSERT_TRUE(drives.ok()) << drives.error();
  EXPECT_EQ(root, default_game_root(drives.value()));
  EXPECT_TRUE(root.ends_with("TevrinLudora/")) << root;
}

}  // namespace
}  // namespace ludora
