#pragma once
// The program's logger: records of level info and above, in local time, to two log files
// (records whose target begins with "webview" to "webview.log", all others to the native log)
// and to the pages through an output the shell installs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/log.h"
#include "common/result.h"

namespace ludora::logging {

inline constexpr std::string_view webview_log_name = "webview.log";
inline constexpr std::string_view native_log_name = "TevrinLudora.log";
// A log file larger than this when the logger opens it is begun anew.
inline constexpr std::uintmax_t log_size_limit = 40'000;

// True when target begins with the 7 bytes "webview" (case matters).
bool is_webview_log(std::string_view target);

// One record as the files hold it, without the line end:
// "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message", local time.
std::string format_line(std::chrono::system_clock::time_point when, log::Level level, std::string_view target,
                        std::string_view message);

// Opens (or creates) both log files in log_dir, replacing one that has outgrown the limit, and
// starts sending records to them. Replaces the files of an earlier start. Installs the logger
// as the sink of log::write, as set_page_output does.
Result<void> start_logger(const std::filesystem::path& log_dir);

// Flushes and closes the log files; records are then dropped until the next start.
void stop_logger();

// The pages' output: receives every written record as formatted for the files and its level
// (5 error, 4 warn, 3 info). May be called on any thread. An empty function removes it.
using PageOutput = std::function<void(std::string_view formatted_line, int level)>;
void set_page_output(PageOutput output);

// The sink of log::write: drops trace and debug, sends the rest to the outputs.
void write_record(log::Level level, std::string_view target, std::string_view message);

}  // namespace ludora::logging
