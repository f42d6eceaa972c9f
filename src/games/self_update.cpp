#include "games/self_update.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_settings.h"
#include "common/http_client.h"
#include "common/log.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "platform/release_file.h"
#include "platform/shortcut.h"
#include "platform/signature.h"
#include "core/app.h"
#include "core/setup_complete.h"

namespace ludora {

namespace {

constexpr std::string_view helpers = "app_lib::helpers";
constexpr std::string_view task_target = "app_lib";

struct Version {
  std::vector<std::uint64_t> numbers;
  std::vector<std::string_view> pre_release;
};

bool is_identifier(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool is_digits(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

std::optional<Version> read_version(std::string_view text) {
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    for (auto part : split_dots(text.substr(plus + 1))) {
      if (!is_identifier(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  Version version;
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    version.pre_release = split_dots(text.substr(dash + 1));
    for (auto part : version.pre_release) {
      if (!is_identifier(part)) return std::nullopt;
    }
    text = text.substr(0, dash);
  }
  for (auto part : split_dots(text)) {
    std::uint64_t number = 0;
    if (!is_digits(part)) return std::nullopt;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    version.numbers.push_back(number);
  }
  return version;
}

// Numeric identifiers compare as numbers and before alphanumeric ones.
int compare_identifier(std::string_view a, std::string_view b) {
  bool a_number = is_digits(a);
  bool b_number = is_digits(b);
  if (a_number && b_number) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  } else if (a_number != b_number) {
    return a_number ? -1 : 1;
  }
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compare_versions(const Version& a, const Version& b) {
  std::size_t count = std::max(a.numbers.size(), b.numbers.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
    std::uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  // A pre-release comes before its release.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (int order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0) return order;
  }
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

std::string text_member(const nlohmann::json& entry, const char* name) {
  const auto& value = entry[name];
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Streams the release to part with blocking writes inside the task, flushed to the disk.
Task<Result<void>> fetch_release(std::string url, std::filesystem::path part, std::chrono::milliseconds stall_limit) {
  http::Request get;
  get.url = std::move(url);
  get.stall_timeout = stall_limit;
  auto opened = co_await http::open(std::move(get));
  if (!opened) co_return Error{opened.error()};
  std::unique_ptr<http::Stream> body = std::move(opened).value();

  std::unique_ptr<std::FILE, FileClose> file(std::fopen(part.c_str(), "wb"));
  if (!file) co_return Error{os_error(errno)};
  for (;;) {
    auto chunk = co_await body->next();
    if (!chunk) co_return Error{chunk.error()};
    if (!chunk.value()) break;
    const std::string& data = *chunk.value();
    if (std::fwrite(data.data(), 1, data.size(), file.get()) != data.size()) co_return Error{os_error(errno)};
  }
  if (auto flushed = platform::flush_to_disk(file.get()); !flushed) co_return Error{flushed.error()};
  if (std::fclose(file.release()) != 0) co_return Error{os_error(errno)};
  co_return Result<void>{};
}

Error start_failed(const std::string& text) {
  log::error(helpers, "启动新版本失败: " + text);
  return Error{text};
}

}  // namespace

bool is_newer_version(std::string_view candidate, std::string_view current) {
  auto a = read_version(candidate);
  auto b = read_version(current);
  return a && b && compare_versions(*a, *b) > 0;
}

UpdateSettings build_update_settings(App& app) {
  UpdateSettings settings;
  settings.manifest_url = build::UPDATE_URL;
  settings.publisher_public_key_pem = build::PUBLISHER_PUBLIC_KEY_PEM;
  settings.current_version = build::CURRENT_VERSION;
  settings.executable = [] { return platform::executable_path(); };
  settings.create_shortcut = [] { return platform::create_desktop_shortcut(); };
  settings.exit = app.exit;
  return settings;
}

Task<Result<UpdateOutcome>> check_update(UpdateSettings settings) {
  log::info(helpers, "开始版本检查...");
  http::Request get;
  get.url = settings.manifest_url;
  get.total_timeout = settings.manifest_limit;
  auto fetched = co_await http::fetch(std::move(get));
  if (!fetched) co_return Error{fetched.error()};

  nlohmann::json manifest;
  try {
    manifest = nlohmann::json::parse(fetched.value().body);
  } catch (const nlohmann::json::exception& error) {
    co_return Error{std::string("error decoding response body: ") + error.what()};
  }

  const nlohmann::json* entry = nullptr;
  if (manifest.is_object()) {
    auto product = manifest.find("ludora");
    if (product != manifest.end() && product->is_object()) {
      auto found = product->find(build::PRODUCT_NAME);
      if (found != product->end() && !found->is_null()) entry = &*found;
    }
  }
  if (entry == nullptr) {
    log::warn(helpers, "未找到应用更新信息");
    co_return UpdateOutcome::up_to_date;
  }
  auto has = [entry](const char* name) {
    if (!entry->is_object()) return false;
    auto found = entry->find(name);
    return found != entry->end() && !found->is_null();
  };
  if (!has("version") || !has("url")) {
    log::warn(helpers, "版本信息不完整");
    co_return UpdateOutcome::up_to_date;
  }
  const std::string version = text_member(*entry, "version");
  const std::string url = text_member(*entry, "url");
  if (version.empty() || url.empty() || !is_newer_version(version, settings.current_version)) {
    log::info(helpers, "版本检查完成");
    co_return UpdateOutcome::up_to_date;
  }
  log::info(helpers, "发现新版本: " + version);
  // The version becomes part of a file name beside the running program.
  if (version.find_first_of("\\/:") != std::string::npos) co_return Error{"版本号含有非法字符: " + version};

  auto executable = settings.executable();
  if (!executable) co_return Error{executable.error()};
  const std::filesystem::path target =
      executable.value().parent_path() / (std::string(build::PRODUCT_NAME) + version + ".exe");

  std::error_code error;
  if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found && !error) {
    log::info(helpers, "新版本已存在，跳过下载");
  } else {
    log::info(helpers, "开始下载新版本: " + version + "...");
    std::filesystem::path part = target;
    part += ".part";
    auto fetched_release = co_await fetch_release(url, part, settings.release_stall_limit);
    if (!fetched_release) {
      remove_quietly(part);
      co_return Error{fetched_release.error()};
    }
    std::filesystem::rename(part, target, error);
    if (error) {
      remove_quietly(part);
      co_return Error{error.message()};
    }
    log::info(helpers, "新版本下载完成");
  }

  // A release that is not the publisher's is removed, so the next start fetches it again.
  if (auto verified = platform::verify_release(target, settings.publisher_public_key_pem); !verified) {
    remove_quietly(target);
    co_return start_failed(verified.error());
  }
  if (auto marked = platform::mark_executable(target); !marked) co_return start_failed(marked.error());
  if (auto started = platform::open_path(target); !started) co_return start_failed(started.error());
  log::info(helpers, "新版本启动成功");
  settings.exit(0);
  co_return UpdateOutcome::restarting;
}

Task<void> version_check_task(App& app) { co_await version_check_task(app, build_update_settings(app)); }

Task<void> version_check_task(App& app, UpdateSettings settings) {
  auto create_shortcut = settings.create_shortcut;
  auto outcome = co_await check_update(std::move(settings));
  if (!outcome) {
    log::warn(task_target, "版本检查未完成: " + outcome.error());
  } else if (outcome.value() == UpdateOutcome::restarting) {
    co_return;
  }
  if (auto shortcut = create_shortcut(); !shortcut) log::warn(task_target, "创建桌面快捷方式失败: " + shortcut.error());
  co_await Runtime::sleep(std::chrono::seconds(1));
  (void)set_complete(app, "backend");
}

}  // namespace ludora
