#pragma once
// The computer's drives with the bytes available to the current user on each.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace ludora::platform {

struct Drive {
  // Where files of the drive start, ending in the platform separator ("D:\", "/mnt/data/").
  std::string mount_point;
  std::uint64_t available_bytes = 0;
};

struct DriveList {
  // The mount point of the system drive (the one holding the user's home) as listed in drives.
  std::string system_drive;
  std::vector<Drive> drives;  // in the system's order
};

// Writable drives; a drive whose free space cannot be read is listed with 0 bytes.
Result<DriveList> enumerate_drives();

}  // namespace ludora::platform
