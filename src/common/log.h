#pragma once
// The one way native code logs. Targets are module paths such as "app_lib::helpers";
// the program's logger, once installed, decides where records go (log files, the pages).
#include <string_view>

namespace ludora::log {

enum class Level { trace, debug, info, warn, error };

// Where records go. Until one is installed, records are dropped.
using Sink = void (*)(Level level, std::string_view target, std::string_view message);
void set_sink(Sink sink);

void write(Level level, std::string_view target, std::string_view message);

inline void info(std::string_view target, std::string_view message) { write(Level::info, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::warn, target, message); }
inline void error(std::string_view target, std::string_view message) { write(Level::error, target, message); }

}  // namespace ludora::log
