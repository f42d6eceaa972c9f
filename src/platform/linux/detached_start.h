#pragma once
// Starting a program that outlives the launcher and is never its zombie.
#include "common/result.h"

namespace ludora::platform::detail {

// Calls exec(context) in a grandchild in a session of its own; exec replaces the process or
// gives the errno of its failure, which becomes the error here.
Result<void> start_detached(int (*exec)(const void* context), const void* context);

}  // namespace ludora::platform::detail
