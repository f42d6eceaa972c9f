#pragma once
// Requests from outside to end the program (SIGTERM, SIGINT, SIGHUP, the last when its terminal
// or session goes): handed to the program so that it ends as its own quit does, instead of dying
// at once.
#include <functional>

#include "common/result.h"

namespace ludora::platform {

// From now on each such request runs on_request on a thread of its own (one call per request)
// and does not end the process. Once per process; an error when it cannot be set up.
Result<void> watch_termination_requests(std::function<void()> on_request);

}  // namespace ludora::platform
