#pragma once
// Ends the program after a failure it cannot survive.
#include <string_view>

namespace ludora {

// Prints message (and ": " + error when error is not empty) to the standard error stream and
// ends the process with exit code 1.
[[noreturn]] void stop_program(std::string_view message, std::string_view error = {});

}  // namespace ludora
