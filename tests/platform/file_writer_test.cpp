/*
 * Tests FileWriter, which writes under a temporary name in a Folder and gives the file its target
 * name only at commit(). It also tests the error kinds of Folder and of the read and atomic-write
 * helpers. Each test opens a Folder on a fresh TempDir and creates a writer with one of the
 * Temporary modes and a permission. It then writes and either commits or drops the writer, and
 * checks the folder's entries and the file's content and mode afterwards.
 */
#include "platform/file_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "support/temp_dir.h"

namespace ludora::platform {
namespace {

namespace fs = std::filesystem;
using ludora::testing::read_file;
using ludora::testing::TempDir;
using ludora::testing::write_file;

// Sorted so that listings compare as vectors whatever the directory order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The file takes its name only when committed; until then the name keeps what it held, and a
// writer dropped before its commit leaves nothing behind, whatever its temporary name.
TEST(FileWriter, TheNameChangesOnlyAtTheCommit) {
  // The same steps run for each temporary mode, each in its own folder.
  for (auto temporary : {Temporary::part, Temporary::fresh_part, Temporary::unique}) {
    TempDir dir;
    write_file(dir / "game.exe", "old");
    auto folder = Folder::open(dir.path()).value();
    {
      auto writer = FileWriter::create(folder, "game.exe", temporary, 0600).value();
      ASSERT_TRUE(writer.write("new ").ok());
      ASSERT_TRUE(writer.write("content").ok());
      EXPECT_EQ(writer.written(), 11u);
      EXPECT_EQ(read_file(dir / "game.exe"), "old");
      // There are two entries: the old game.exe and the writer's temporary file.
      EXPECT_EQ(names_in(dir.path()).size(), 2u);
    }
    // Leaving the block destroys the uncommitted writer, which must remove its temporary file.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"game.exe"});

    auto writer = FileWriter::create(folder, "game.exe", temporary, 0600).value();
    ASSERT_TRUE(writer.write("new content").ok());
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_EQ(read_file(dir / "game.exe"), "new content");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"game.exe"});
  }
}

// An entry where the temporary file goes is never written through: "part" refuses it (and
// clears it for the next try), "fresh_part" removes it and goes on.
TEST(FileWriter, AnEntryInTheWayIsNeverWrittenThrough) {
  for (auto temporary : {Temporary::part, Temporary::fresh_part}) {
    TempDir dir;
    write_file(dir / "victim", "the user's own file");
    fs::create_directory(dir / "save");
    // The link sits at the name the part modes use for a.exe's temporary file and points at a file
    // outside the folder.
    fs::create_symlink(dir / "victim", dir / "save" / "a.exe.part");
    auto folder = Folder::open(dir / "save").value();
    auto made = FileWriter::create(folder, "a.exe", temporary, 0600);
    if (temporary == Temporary::part) {
      ASSERT_FALSE(made.ok());
      EXPECT_EQ(made.failure().kind, ErrorKind::exists);
      // Refused with kind exists, and the link is cleared, which leaves the folder empty.
      EXPECT_TRUE(names_in(dir / "save").empty());
    } else {
      ASSERT_TRUE(made.ok()) << made.error();
      ASSERT_TRUE(made.value().write("tool").ok());
      ASSERT_TRUE(made.value().commit().ok());
      // symlink_status looks at the entry itself, so this shows that a regular file replaced the
      // link rather than data being written through it.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "save" / "a.exe")));
      EXPECT_EQ(read_file(dir / "save" / "a.exe"), "tool");
    }
    // In both modes the link's target keeps its content.
    EXPECT_EQ(read_file(dir / "victim"), "the user's own file");
  }
}

TEST(FileWriter, OnlyProgramsBecomeRunnable) {
  // A shebang line or an ELF header counts as a program. An MZ header, a lone '#' and an empty
  // file do not.
  const std::vector<std::pair<std::string, bool>> cases = {{"#!/bin/sh\n", true},
                                                           {std::string("\x7f"
                                                                        "ELF\x02",
                                                                        5),
                                                            true},
                                                           {"MZ\x90", false},
                                                           {"#", false},
                                                           {"", false}};
  for (const auto& [content, runnable] : cases) {
    TempDir dir;
    auto folder = Folder::open(dir.path()).value();
    auto writer = FileWriter::create(folder, "p.exe", Temporary::fresh_part, 0600).value();
    ASSERT_TRUE(writer.write(content).ok());
    ASSERT_TRUE(writer.allow_running_if_program().ok());
    ASSERT_TRUE(writer.commit().ok());
    struct stat info {};
    ASSERT_EQ(::stat((dir / "p.exe").c_str(), &info), 0);
    // The file is created with 0600, and a program gains only the owner's execute bit, which gives
    // 0700.
    EXPECT_EQ((info.st_mode & 0777), runnable ? 0700u : 0600u) << content;
  }
}

// Failures of the file steps carry their kind beside their text.
TEST(FileErrors, CarryTheirKind) {
  TempDir dir;
  write_file(dir / "file", "x");
  fs::create_directory(dir / "folder");
  EXPECT_EQ(Folder::open(dir / "missing").failure().kind, ErrorKind::not_found);
  // A regular file opened as a folder is reported as not_found, the same as a missing one.
  EXPECT_EQ(Folder::open(dir / "file").failure().kind, ErrorKind::not_found);
  auto folder = Folder::open(dir.path()).value();
  EXPECT_EQ(folder.child("file", false).failure().kind, ErrorKind::not_found);
  EXPECT_EQ(folder.remove("missing").failure().kind, ErrorKind::not_found);
  // fs::perms::all is 0777, writable by group and others, which require_own refuses.
  fs::permissions(dir / "folder", fs::perms::all);
  auto open_to_all = Folder::open(dir / "folder").value().require_own();
  EXPECT_EQ(open_to_all.failure().kind, ErrorKind::refused);
  EXPECT_EQ(open_to_all.error(), (dir / "folder").string() + ": 不属于当前用户或可被他人写入");
  auto not_a_file = read_regular_file(dir / "folder");
  EXPECT_EQ(not_a_file.failure().kind, ErrorKind::refused);
  EXPECT_EQ(not_a_file.error(), (dir / "folder").string() + ": not a regular file");
  // A missing parent folder gives not_found.
  EXPECT_EQ(write_file_atomically(dir / "missing" / "config.dat", "x").failure().kind, ErrorKind::not_found);
}

}  // namespace
}  // namespace ludora::platform
