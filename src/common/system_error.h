#pragma once
// The system's text for an error number.
#include <string>
#include <system_error>

namespace ludora {

// Unlike strerror, safe on any thread.
inline std::string system_error_text(int code) { return std::generic_category().message(code); }

}  // namespace ludora
