#include "games/download.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/http_client.h"
#include "common/json_writer.h"
#include "platform/release_file.h"
#include "core/app.h"
#include "core/game_directory.h"

namespace ludora {

namespace {

constexpr char separator = std::filesystem::path::preferred_separator;

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

std::string event_text(std::string_view name, const std::string& data) {
  std::string out = "{\"event\":";
  json::append_string(out, name);
  out += ",\"data\":{";
  out += data;
  out += "}}";
  return out;
}

std::string os_error_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// Save paths being downloaded right now. A second call for one of them waits until the first
// has ended and then looks at the file system again, so two calls never write one file.
class InFlight {
 public:
  static InFlight& instance() {
    static InFlight registry;
    return registry;
  }

  // Claims path for the caller, waiting while another call holds it.
  Task<void> claim(std::string path) {
    for (;;) {
      bool claimed = false;
      co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
          [this, &path, &claimed](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            auto held = std::make_shared<decltype(handler)>(std::move(handler));
            auto resume = [held, executor]() { asio::post(executor, [held]() mutable { std::move (*held)(); }); };
            std::unique_lock lock(mutex_);
            auto found = waiters_.find(path);
            if (found == waiters_.end()) {
              waiters_.emplace(path, std::vector<std::function<void()>>{});
              claimed = true;
              lock.unlock();
              resume();
            } else {
              found->second.emplace_back(std::move(resume));
            }
          },
          asio::use_awaitable);
      if (claimed) co_return;
    }
  }

  void release(const std::string& path) {
    std::vector<std::function<void()>> waiting;
    {
      std::lock_guard lock(mutex_);
      auto found = waiters_.find(path);
      if (found == waiters_.end()) return;
      waiting = std::move(found->second);
      waiters_.erase(found);
    }
    for (auto& resume : waiting) resume();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::function<void()>>> waiters_;
};

class Claim {
 public:
  explicit Claim(std::string path) : path_(std::move(path)) {}
  ~Claim() { InFlight::instance().release(path_); }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;

 private:
  std::string path_;
};

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// The open temporary file; the blocking pool works on it while a write runs.
struct PartFile {
  FilePtr file;
  std::filesystem::path path;
};

// One chunk on its way to the file, and the outcome of its write once known.
class WriteSlot {
 public:
  explicit WriteSlot(std::string bytes) : data(std::make_shared<std::string>(std::move(bytes))) {}

  void complete(std::optional<std::string> error) {
    std::function<void()> resume;
    {
      std::lock_guard lock(mutex_);
      error_ = std::move(error);
      done_ = true;
      resume = std::move(waiter_);
    }
    if (resume) resume();
  }

  // The write's error text, or none; resumes on the caller's executor.
  Task<std::optional<std::string>> wait() {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
          auto executor = asio::get_associated_executor(handler);
          auto held = std::make_shared<decltype(handler)>(std::move(handler));
          auto resume = [held, executor]() { asio::post(executor, [held]() mutable { std::move (*held)(); }); };
          std::unique_lock lock(mutex_);
          if (done_) {
            lock.unlock();
            resume();
          } else {
            waiter_ = std::move(resume);
          }
        },
        asio::use_awaitable);
    std::lock_guard lock(mutex_);
    co_return error_;
  }

  const std::shared_ptr<std::string> data;

 private:
  std::mutex mutex_;
  bool done_ = false;
  std::optional<std::string> error_;
  std::function<void()> waiter_;
};

// Runs beside the download loop; owns what the write needs, so a dropped download leaves it safe.
Task<void> write_chunk(Runtime& runtime, std::shared_ptr<PartFile> part, std::shared_ptr<WriteSlot> slot) {
  PartFile* file = part.get();
  const std::string* bytes = slot->data.get();
  auto failed = co_await runtime.blocking([file, bytes]() -> std::optional<std::string> {
    if (std::fwrite(bytes->data(), 1, bytes->size(), file->file.get()) != bytes->size()) return os_error_text(errno);
    return std::nullopt;
  });
  slot->complete(std::move(failed));
}

void send_error(Channel& channel, std::string_view message) { (void)channel.send(download_error_event(message)); }

}  // namespace

double to_megabytes(std::uint64_t bytes) {
  return std::round(static_cast<double>(bytes) * 0x1p-20 * 100.0) / 100.0;
}

std::string download_started_event(std::string_view url, std::uint64_t content_length) {
  std::string data = "\"url\":";
  json::append_string(data, url);
  data += ",\"downloadId\":1,\"contentLength\":";
  append_number(data, content_length);
  data += ",\"contentLengthMb\":";
  data += json::format_double(to_megabytes(content_length));
  return event_text("downloadStarted", data);
}

std::string download_progress_event(std::uint64_t chunk_length, std::uint64_t written, double total_mb) {
  std::string data = "\"downloadId\":1,\"chunkLength\":";
  append_number(data, chunk_length);
  data += ",\"downloadedMb\":";
  data += json::format_double(to_megabytes(written));
  data += ",\"totalMb\":";
  data += json::format_double(total_mb);
  return event_text("downloadProgress", data);
}

std::string download_finished_event(double total_mb, std::string_view save_path) {
  std::string data = "\"downloadId\":1,\"totalMb\":";
  data += json::format_double(total_mb);
  data += ",\"savePath\":";
  json::append_string(data, save_path);
  return event_text("downloadFinished", data);
}

std::string download_error_event(std::string_view message) {
  std::string data = "\"message\":";
  json::append_string(data, message);
  return event_text("error", data);
}

std::string folder_stem(std::string_view file) {
  std::string stem;
  constexpr std::string_view exe = ".exe";
  for (std::size_t i = 0; i < file.size();) {
    if (file.substr(i, exe.size()) == exe) {
      i += exe.size();
    } else {
      stem += file[i++];
    }
  }
  if (!stem.empty() && stem.front() == 'A') stem.erase(0, 1);
  return stem;
}

bool is_plain_file_name(std::string_view file) {
  return file.find_first_of("\\/:") == std::string_view::npos && file != "." && file != "..";
}

std::optional<std::string> download_save_path(std::string_view game_root, std::string_view file,
                                              std::string_view model) {
  std::string folder(game_root);
  if (model == "1") {
    folder += "game";
    folder += separator;
    folder += 'A';
  } else if (model == "2") {
    folder += "tool";
    folder += separator;
  } else {
    return std::nullopt;
  }
  folder += folder_stem(file);
  folder += separator;
  folder += file;
  return folder;
}

Task<void> run_download(Runtime& runtime, DownloadRequest request) {
  Channel& channel = *request.channel;
  if (!is_plain_file_name(request.file)) {
    send_error(channel, "文件名无效: " + request.file);
    co_return;
  }
  auto save = download_save_path(request.game_root, request.file, request.model);
  if (!save) {
    send_error(channel, "数据存储目录不存在.");
    co_return;
  }
  const std::string save_path = *save;
  const std::filesystem::path target(save_path);

  co_await InFlight::instance().claim(save_path);
  Claim claim(save_path);

  std::error_code error;
  if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found &&
      !error) {
    (void)channel.send(download_finished_event(0.0, save_path));
    co_return;
  }

  http::Request get;
  get.url = request.url;
  get.stall_timeout = request.stall_timeout;
  auto opened = co_await http::open(std::move(get));
  if (!opened) {
    send_error(channel, opened.error());
    co_return;
  }
  std::unique_ptr<http::Stream> body = std::move(opened).value();

  std::filesystem::create_directories(target.parent_path(), error);
  if (error) {
    send_error(channel, "创建下载目录失败: " + error.message());
    co_return;
  }

  const std::uint64_t content_length = body->head().content_length.value_or(0);
  const double total_mb = to_megabytes(content_length);
  if (auto failed = channel.send(download_started_event(request.url, content_length))) {
    send_error(channel, *failed);
    co_return;
  }

  // The body goes to a name of its own beside the save path and takes the save path only when
  // complete, so a broken download never looks finished.
  auto part = std::make_shared<PartFile>();
  part->path = target;
  part->path += ".part";
  // The blocking pool gets callables that hold only pointers, so they are trivially destroyed
  // inside the co_await expressions (GCC 12 destroys non-trivial temporaries there twice).
  PartFile* file = part.get();
  auto created = co_await runtime.blocking([file]() -> std::optional<std::string> {
    file->file.reset(std::fopen(file->path.c_str(), "w+b"));
    if (!file->file) return os_error_text(errno);
    return std::nullopt;
  });
  if (created) {
    send_error(channel, "创建文件失败: " + *created);
    co_return;
  }
  auto discard = [&runtime, file]() -> Task<void> {
    return runtime.blocking([file] {
      file->file.reset();
      std::error_code ignored;
      std::filesystem::remove(file->path, ignored);
    });
  };

  // The next chunk is received while the previous one is written; the next write starts only
  // when the previous one has completed, so the file is written in body order and memory holds
  // one chunk arriving and one being written.
  std::uint64_t written = 0;
  std::shared_ptr<WriteSlot> writing;
  for (;;) {
    auto chunk = co_await body->next();
    if (writing) {
      auto write_failed = co_await writing->wait();
      const std::size_t length = writing->data->size();
      writing.reset();
      if (write_failed) {
        send_error(channel, "写入文件失败: " + *write_failed);
        co_await discard();
        co_return;
      }
      written += length;
      if (auto failed = channel.send(download_progress_event(length, written, total_mb))) {
        send_error(channel, *failed);
        co_await discard();
        co_return;
      }
    }
    if (!chunk) {
      send_error(channel, chunk.error());
      co_await discard();
      co_return;
    }
    if (!chunk.value()) break;
    writing = std::make_shared<WriteSlot>(std::move(*chunk.value()));
    asio::co_spawn(co_await asio::this_coro::executor, write_chunk(runtime, part, writing), asio::detached);
  }
  body.reset();

  const std::filesystem::path* final_path = &target;
  auto completed = co_await runtime.blocking([file, final_path]() -> std::optional<std::string> {
    std::FILE* open_file = file->file.release();
    // On the disk before the rename, so that a finished name never holds a cut file.
    if (auto flushed = platform::flush_to_disk(open_file); !flushed) {
      std::fclose(open_file);
      return flushed.error();
    }
    // Runnable before it has its name, so that a start right after the finish runs it.
    if (auto runnable = platform::allow_running_if_program(open_file); !runnable) {
      std::fclose(open_file);
      return runnable.error();
    }
    if (std::fclose(open_file) != 0) return os_error_text(errno);
    std::error_code renamed;
    std::filesystem::rename(file->path, *final_path, renamed);
    if (renamed) return renamed.message();
    return std::nullopt;
  });
  if (completed) {
    send_error(channel, "写入文件失败: " + *completed);
    co_await discard();
    co_return;
  }

  if (auto failed = channel.send(download_finished_event(total_mb, save_path))) send_error(channel, *failed);
}

Task<Answer> download_command(App& app, Args args) {
  DownloadRequest request;
  request.game_root = get_game_root(app);
  request.url = args.text(0);
  request.file = args.text(1);
  request.model = args.text(2);
  request.channel = args.channel_ptr(3);
  co_await run_download(app.runtime, std::move(request));
  co_return Answer::null();
}

}  // namespace ludora
