#pragma once
// The game directory: kept in config.dat under "gamePath" {"path"}, chosen from the drives on
// first use.
#include <functional>
#include <string>

#include "common/result.h"
#include "core/app.h"
#include "platform/drives.h"

namespace ludora {

using DriveEnumerator = std::function<Result<platform::DriveList>()>;

// The stored directory exactly as stored; otherwise the root of the drive other than the system
// drive with the most bytes available (the system drive when no other has any), followed by the
// product name and the separator, stored and saved at once. What it cannot do stops the program.
std::string get_game_root(App& app);
std::string get_game_root(App& app, const DriveEnumerator& drives);

// The default directory for these drives (the choice above, without the store). A directory that
// usable refuses (someone else's, or open to others' writes) is passed over for the next choice;
// in the end the system drive's is taken.
using FolderCheck = std::function<bool(const std::string& directory)>;
std::string default_game_root(const platform::DriveList& drives, const FolderCheck& usable = {});

}  // namespace ludora
