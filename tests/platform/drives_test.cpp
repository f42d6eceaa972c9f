/*
 * Checks enumerate_drives on the running machine. The system drive is HOME with a trailing '/'.
 * Each listed drive is an existing folder ending in '/', lies outside /proc, /sys and /dev, and
 * appears once by path and once by device. The system drive must be among them with free space.
 */
#include "platform/drives.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

namespace ludora::platform {
namespace {

TEST(Drives, WritableMountPointsOfThisMachineWithTheHomeAsSystemDrive) {
  auto listed = enumerate_drives();
  ASSERT_TRUE(listed.ok()) << listed.error();
  const auto& list = listed.value();
  const std::string home = std::getenv("HOME");
  ASSERT_FALSE(list.drives.empty());
  EXPECT_EQ(list.system_drive, home.ends_with('/') ? home : home + "/");

  std::set<std::string> mount_points;
  std::set<dev_t> devices;
  bool system_listed = false;
  for (const auto& drive : list.drives) {
    EXPECT_TRUE(drive.mount_point.ends_with('/')) << drive.mount_point;
    EXPECT_TRUE(std::filesystem::is_directory(drive.mount_point)) << drive.mount_point;
    for (const char* pseudo : {"/proc/", "/sys/", "/dev/"}) {
      EXPECT_FALSE(drive.mount_point.starts_with(pseudo)) << drive.mount_point;
    }
    EXPECT_TRUE(mount_points.insert(drive.mount_point).second) << drive.mount_point << " twice";
    struct stat info {};
    ASSERT_EQ(::stat(drive.mount_point.c_str(), &info), 0);
    // The device id catches one filesystem reached through two different paths.
    EXPECT_TRUE(devices.insert(info.st_dev).second) << drive.mount_point << ": a filesystem listed twice";
    if (drive.mount_point == list.system_drive) {
      system_listed = true;
      EXPECT_GT(drive.available_bytes, 0u);
    }
  }
  EXPECT_TRUE(system_listed);
}

}  // namespace
}  // namespace ludora::platform
