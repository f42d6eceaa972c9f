#pragma once
// Starting programs and opening documents and links the way the desktop does.
#include <filesystem>
#include <string>

#include "common/result.h"

namespace ludora::platform {

// An executable file is started directly, with no arguments, in a session of its own and not
// waited for; it inherits the launcher's working directory and environment. Anything else is
// opened with the desktop's default handler. The error is a text for the user.
Result<void> open_path(const std::filesystem::path& path);

// Opens a link with the desktop's default handler.
Result<void> open_url(const std::string& url);

}  // namespace ludora::platform
