/*
 * Routes the records of log::write to up to three spdlog sinks, kept in one mutex-guarded Outputs
 * value: the webview file, the native file and an optional page sink. All three share one pattern
 * with a custom upper-case level flag. The files end each line with "\n", while the page output
 * gets lines with no end. start_logger and stop_logger swap the file sinks and set_page_output
 * swaps the page sink. write_record copies the current set under the lock and logs outside it, so
 * outputs can be replaced while a record is being written.
 */
#include "shell/logger.h"

#include <memory>
#include <mutex>
#include <system_error>

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>

namespace ludora::logging {

namespace {

spdlog::level::level_enum to_spdlog(log::Level level) {
  switch (level) {
    case log::Level::trace: return spdlog::level::trace;
    case log::Level::debug: return spdlog::level::debug;
    case log::Level::info: return spdlog::level::info;
    case log::Level::warn: return spdlog::level::warn;
    case log::Level::error: return spdlog::level::err;
  }
  // This covers a level value outside the enum.
  return spdlog::level::info;
}

std::string_view level_text(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::err:
    case spdlog::level::critical: return "ERROR";
    case spdlog::level::warn: return "WARN";
    case spdlog::level::info: return "INFO";
    case spdlog::level::debug: return "DEBUG";
    // Trace and off both show as TRACE.
    default: return "TRACE";
  }
}

int page_level(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::err:
    case spdlog::level::critical: return 5;
    case spdlog::level::warn: return 4;
    // Info and anything lower map to 3, and write_record drops levels below info before they get
    // here.
    default: return 3;
  }
}

// The level in upper case, as the log lines carry it.
class UpperLevel final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const auto text = level_text(msg.level);
    dest.append(text.data(), text.data() + text.size());
  }
  // The pattern formatter clones its custom flags when it is copied. The flag holds no state, so a
  // fresh one serves.
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<UpperLevel>(); }
};

std::unique_ptr<spdlog::formatter> make_formatter(std::string eol) {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, std::move(eol));
  formatter->add_flag<UpperLevel>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%*][%n] %v");
  return formatter;
}

// Hands each record to the pages' output, formatted as in the files.
class PageSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // An empty line end means the page receives the line without a terminator.
  explicit PageSink(PageOutput output) : output_(std::move(output)) { set_formatter_(make_formatter("")); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    output_(std::string_view(line.data(), line.size()), page_level(msg.level));
  }
  // Nothing is buffered, because output_ is called for each record.
  void flush_() override {}

 private:
  PageOutput output_;
};

struct Outputs {
  std::shared_ptr<spdlog::sinks::sink> webview;
  std::shared_ptr<spdlog::sinks::sink> native;
  std::shared_ptr<spdlog::sinks::sink> page;
};

std::mutex outputs_mutex;
// Readers copy the whole struct, shared_ptrs included, so a sink that is replaced stays alive
// until the records using it are done.
Outputs outputs;

Outputs current_outputs() {
  std::lock_guard lock(outputs_mutex);
  return outputs;
}

std::shared_ptr<spdlog::sinks::sink> open_file(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // If the size cannot be read, for example because the file does not exist yet, removal is
  // skipped. Removal errors are ignored. A 40,001-byte file starts empty, while a 40,000-byte file
  // is kept.
  if (!error && size > log_size_limit) std::filesystem::remove(path, error);
  // The sink opens in append mode, so a file that is kept grows.
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false);
  sink->set_formatter(make_formatter("\n"));
  return sink;
}

}  // namespace

bool is_webview_log(std::string_view target) { return target.starts_with("webview"); }

std::string format_line(std::chrono::system_clock::time_point when, log::Level level, std::string_view target,
                        std::string_view message) {
  spdlog::details::log_msg msg(when, spdlog::source_loc{}, target, to_spdlog(level), message);
  spdlog::memory_buf_t line;
  // A new formatter is built for each call.
  make_formatter("")->format(msg, line);
  return std::string(line.data(), line.size());
}

Result<void> start_logger(const std::filesystem::path& log_dir) {
  // The sink is installed even if opening fails, and records then reach only the page output, if
  // there is one.
  log::set_sink(&write_record);
  try {
    std::filesystem::create_directories(log_dir);
    auto webview = open_file(log_dir / webview_log_name);
    auto native = open_file(log_dir / native_log_name);
    // Both files are opened before the lock is taken. If the second open throws, the first sink is
    // dropped and the earlier outputs stay untouched.
    std::lock_guard lock(outputs_mutex);
    outputs.webview = std::move(webview);
    outputs.native = std::move(native);
    return {};
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

void stop_logger() {
  Outputs closing;
  {
    std::lock_guard lock(outputs_mutex);
    closing.webview = std::move(outputs.webview);
    closing.native = std::move(outputs.native);
  }
  // Flushing happens outside the lock. The files close when closing goes out of scope, unless a
  // concurrent write_record still holds a copy. The page output is left in place.
  if (closing.webview) closing.webview->flush();
  if (closing.native) closing.native->flush();
}

void set_page_output(PageOutput output) {
  // The sink is installed here too, so records reach the page even before start_logger.
  log::set_sink(&write_record);
  std::shared_ptr<spdlog::sinks::sink> sink;
  if (output) sink = std::make_shared<PageSink>(std::move(output));
  std::lock_guard lock(outputs_mutex);
  outputs.page = std::move(sink);
}

void write_record(log::Level level, std::string_view target, std::string_view message) {
  const auto spd_level = to_spdlog(level);
  // In spdlog's order trace < debug < info, so trace and debug records are dropped here.
  if (spd_level < spdlog::level::info) return;
  const Outputs out = current_outputs();
  const spdlog::details::log_msg msg(spdlog::source_loc{}, target, spd_level, message);
  try {
    if (out.page) out.page->log(msg);
    const auto& file = is_webview_log(target) ? out.webview : out.native;
    if (file) {
      file->log(msg);
      // Each record is flushed at once, so a file is complete up to the last record if the process
      // ends.
      file->flush();
    }
  } catch (const std::exception&) {
    // A log output that fails (disk full, the page gone) must not take the caller down.
  }
}

}  // namespace ludora::logging
