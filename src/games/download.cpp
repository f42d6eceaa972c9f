#include "games/download.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/http_client.h"
#include "common/json_writer.h"
#include "core/app.h"
#include "core/game_directory.h"
#include "platform/file_writer.h"
#include "platform/folder.h"
#include "platform/memory.h"
#include "platform/paths.h"

namespace ludora {

namespace {

constexpr char separator = platform::path_separator;

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

std::string event_text(std::string_view name, const std::string& data) {
  std::string out = "{\"event\":";
  json::append_string(out, name);
  out += ",\"data\":{";
  out += data;
  out += "}}";
  return out;
}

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
            auto resume = resume_on_own_executor(std::move(handler));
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

// The save folder and the file being written in it; the blocking pool works on it while a write runs.
struct PartFile {
  std::optional<platform::Folder> folder;
  std::optional<platform::FileWriter> writer;
};

// The game directory as the user chose it (links in it followed), and the folder names below it
// that lead to the save folder: a directory text without a final separator continues into the
// first of them, as the save path's text does.
struct SaveFolders {
  std::string base;
  std::vector<std::string> levels;
};

// The name of the save folder: "A" + folder stem for a game, the folder stem for a tool.
std::optional<std::string> save_folder_name(std::string_view file, std::string_view model) {
  if (model == "1") return "A" + folder_stem(file);
  if (model == "2") return folder_stem(file);
  return std::nullopt;
}

// The save folder below the game directory, by model: game/A<stem> or tool/<stem>.
std::optional<std::string> folder_below_root(std::string_view file, std::string_view model) {
  auto name = save_folder_name(file, model);
  if (!name) return std::nullopt;
  std::string folder = model == "1" ? "game" : "tool";
  folder += separator;
  folder += *name;
  return folder;
}

SaveFolders save_folders(std::string_view game_root, const std::string& below) {
  const std::string whole = std::string(game_root) + below;
  const std::size_t cut = game_root.rfind(separator);
  SaveFolders out;
  out.base = cut == std::string_view::npos ? std::string() : whole.substr(0, cut + 1);
  std::string level;
  for (std::size_t i = out.base.size(); i <= whole.size(); ++i) {
    if (i == whole.size() || whole[i] == separator) {
      if (!level.empty()) out.levels.push_back(std::move(level));  // an empty stem adds no level
      level.clear();
    } else {
      level += whole[i];
    }
  }
  return out;
}

// The save folder, each level below the game directory opened without following a link, made
// when create is set. The game directory must be the user's own.
Result<platform::Folder> open_save_folder(const SaveFolders& folders, bool create) {
  auto opened = platform::Folder::open(folders.base.empty() ? std::string(".") : folders.base);
  if (!opened) return opened.failure();
  if (auto own = opened.value().require_own(); !own) return own.failure();
  platform::Folder folder = std::move(opened).value();
  for (const auto& level : folders.levels) {
    auto next = folder.child(level, create);
    if (!next) return next.failure();
    folder = std::move(next).value();
  }
  return folder;
}

// One chunk on its way to the file, and the outcome of its write once known.
class WriteSlot {
 public:
  explicit WriteSlot(std::string bytes) : data(std::make_shared<std::string>(std::move(bytes))) {}

  void complete(Result<void> outcome) {
    std::function<void()> resume;
    {
      std::lock_guard lock(mutex_);
      outcome_ = std::move(outcome);
      done_ = true;
      resume = std::move(waiter_);
    }
    if (resume) resume();
  }

  // The write's outcome; resumes on the caller's executor.
  Task<Result<void>> wait() {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
          auto resume = resume_on_own_executor(std::move(handler));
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
    co_return outcome_;
  }

  const std::shared_ptr<std::string> data;

 private:
  std::mutex mutex_;
  bool done_ = false;
  Result<void> outcome_;
  std::function<void()> waiter_;
};

// Runs beside the download loop; owns what the write needs, so a dropped download leaves it safe.
Task<void> write_chunk(Runtime& runtime, std::shared_ptr<PartFile> part, std::shared_ptr<WriteSlot> slot) {
  PartFile* file = part.get();
  const std::string* bytes = slot->data.get();
  auto wrote = co_await runtime.blocking([file, bytes] { return file->writer->write(*bytes); });
  slot->complete(std::move(wrote));
}

void send_error(Channel& channel, std::string_view message) { (void)channel.send(download_error_event(message)); }

}  // namespace

double to_megabytes(std::uint64_t bytes) { return std::round(static_cast<double>(bytes) * 0x1p-20 * 100.0) / 100.0; }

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

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

bool is_plain_file_name(std::string_view file) {
  // NUL would cut the path short where the system reads it; no control character is a name's.
  return !file.empty() && !has_control_character(file) && file.find_first_of("\\/:") == std::string_view::npos &&
         file != "." && file != "..";
}

std::optional<std::string> download_save_path(std::string_view game_root, std::string_view file,
                                              std::string_view model) {
  auto below = folder_below_root(file, model);
  if (!below) return std::nullopt;
  std::string path(game_root);
  path += *below;
  path += separator;
  path += file;
  return path;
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
  // The save folder must itself be a name inside game/ or tool/: the stem of "A.." is "..".
  if (!is_plain_file_name(*save_folder_name(request.file, request.model))) {
    send_error(channel, "文件名无效: " + request.file);
    co_return;
  }
  const std::string save_path = *save;
  const SaveFolders folders = save_folders(request.game_root, *folder_below_root(request.file, request.model));

  co_await InFlight::instance().claim(save_path);
  Claim claim(save_path);

  // A game directory that is not the user's own is never used, not even to find a file in it.
  if (auto base = platform::Folder::open(folders.base.empty() ? std::string(".") : folders.base); base) {
    if (auto own = base.value().require_own(); !own) {
      send_error(channel, "创建下载目录失败: " + own.error());
      co_return;
    }
  }
  if (auto present = open_save_folder(folders, false); present) {
    if (auto held = present.value().holds(request.file); held && held.value()) {
      (void)channel.send(download_finished_event(0.0, save_path));
      co_return;
    }
  }

  // However the transfer ends, the memory its chunks went through is not kept.
  struct ReleaseAtEnd {
    ~ReleaseAtEnd() { platform::release_free_memory(); }
  } release_at_end;

  http::Request get;
  get.url = request.url;
  get.stall_timeout = request.stall_timeout;
  auto opened = co_await http::open(std::move(get));
  if (!opened) {
    send_error(channel, opened.error());
    co_return;
  }
  std::unique_ptr<http::Stream> body = std::move(opened).value();
  // An error page is no game: nothing is saved, so a later start never runs it.
  if (const long status = body->head().status; !http::is_success(status)) {
    send_error(channel, http::status_error("下载失败", status).text);
    co_return;
  }

  std::error_code error;
  if (!folders.base.empty()) std::filesystem::create_directories(folders.base, error);
  if (error) {
    send_error(channel, "创建下载目录失败: " + error.message());
    co_return;
  }
  auto save_folder = open_save_folder(folders, true);
  if (!save_folder) {
    send_error(channel, "创建下载目录失败: " + save_folder.error());
    co_return;
  }

  const std::uint64_t content_length = body->head().content_length.value_or(0);
  const double total_mb = to_megabytes(content_length);
  if (auto sent = channel.send(download_started_event(request.url, content_length)); !sent) {
    send_error(channel, sent.error());
    co_return;
  }

  // The body takes the save path only when complete, so a broken download never looks finished.
  auto part = std::make_shared<PartFile>();
  part->folder.emplace(std::move(save_folder).value());
  // The blocking pool gets callables that hold only pointers, so they are trivially destroyed
  // inside the co_await expressions (GCC 12 destroys non-trivial temporaries there twice).
  PartFile* file = part.get();
  const std::string* name = &request.file;
  auto created = co_await runtime.blocking([file, name]() -> Result<void> {
    auto made = platform::FileWriter::create(*file->folder, *name, platform::Temporary::fresh_part, 0666);
    if (!made) return made.failure();
    file->writer.emplace(std::move(made).value());
    return {};
  });
  if (!created) {
    send_error(channel, "创建文件失败: " + created.error());
    co_return;
  }
  auto discard = [&runtime, file]() -> Task<void> { return runtime.blocking([file] { file->writer.reset(); }); };

  // The next chunk is received while the previous one is written; the next write starts only
  // when the previous one has completed, so the file is written in body order and memory holds
  // one chunk arriving and one being written.
  std::uint64_t written = 0;
  std::shared_ptr<WriteSlot> writing;
  for (;;) {
    auto chunk = co_await body->next();
    if (writing) {
      auto wrote = co_await writing->wait();
      const std::size_t length = writing->data->size();
      body->give_back(std::move(*writing->data));
      writing.reset();
      if (!wrote) {
        send_error(channel, "写入文件失败: " + wrote.error());
        co_await discard();
        co_return;
      }
      written += length;
      if (auto sent = channel.send(download_progress_event(length, written, total_mb)); !sent) {
        send_error(channel, sent.error());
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

  auto completed = co_await runtime.blocking([file]() -> Result<void> {
    // Runnable before it has its name, so that a start right after the finish runs it.
    if (auto runnable = file->writer->allow_running_if_program(); !runnable) return runnable;
    return file->writer->commit();
  });
  if (!completed) {
    send_error(channel, "写入文件失败: " + completed.error());
    co_await discard();
    co_return;
  }

  if (auto sent = channel.send(download_finished_event(total_mb, save_path)); !sent) send_error(channel, sent.error());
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
