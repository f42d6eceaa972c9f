#pragma once
// The two start-up reports ("frontend" from the interface, "backend" from the start-up task)
// and the splash-to-main hand-over that the second of them performs.
#include <string_view>

#include "common/result.h"
#include "core/app.h"
#include "core/command.h"

namespace ludora {

inline constexpr std::string_view invalid_task_text = "invalid task completed!";

// Records the report of task under app.setup_mutex; the report that completes both flags closes
// "splashscreen" and then shows "main", still holding the mutex. A report arriving after the
// hand-over changes nothing. An unknown task name changes nothing and gives invalid_task_text.
Result<void> set_complete(App& app, std::string_view task);

// The bridge's handler: argument 0 is the task name; answers null or the rejection.
Task<Answer> set_complete_command(App& app, Args args);

}  // namespace ludora
