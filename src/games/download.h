#pragma once
// The download command: streams one game or tool into the game directory and reports its
// progress as DownloadEvent messages on the page's channel.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/runtime.h"
#include "core/command.h"

namespace ludora {

// Bytes as megabytes rounded to two decimals (halves away from zero): 131,072 gives 0.13.
double to_megabytes(std::uint64_t bytes);

// The DownloadEvent texts: compact, members in their fixed order.
std::string download_started_event(std::string_view url, std::uint64_t content_length);
std::string download_progress_event(std::uint64_t chunk_length, std::uint64_t written, double total_mb);
std::string download_finished_event(double total_mb, std::string_view save_path);
std::string download_error_event(std::string_view message);

// The folder name part of a file name: every ".exe" removed, then one leading "A".
std::string folder_stem(std::string_view file);

// True when file names no folder: no "\", "/" or ":" and neither "." nor "..".
bool is_plain_file_name(std::string_view file);

// The save path for file of kind model ("1" game, "2" tool) under the game directory text;
// empty for any other model.
std::optional<std::string> download_save_path(std::string_view game_root, std::string_view file,
                                              std::string_view model);

struct DownloadRequest {
  std::string game_root;
  std::string url;
  std::string file;
  std::string model;
  std::shared_ptr<Channel> channel;
  // No body byte for this long ends the download with an error.
  std::chrono::milliseconds stall_timeout{std::chrono::seconds(60)};
};

// Runs one download to its end; every outcome is told on the channel.
Task<void> run_download(Runtime& runtime, DownloadRequest request);

// The bridge's handler: url, file, model, onEvent; always answers null.
Task<Answer> download_command(App& app, Args args);

}  // namespace ludora
