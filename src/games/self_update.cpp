/*
 * Checks the update server for a newer release of this product and, when there is one, puts it
 * beside the running program, verifies it, starts it and ends this process. check_update fetches
 * the manifest under a total time limit and a 1 MiB size limit. It reads the version and url of
 * this product's entry and goes on only for a parsable, newer version. fetch_release then streams
 * the body through "<name>.part", and start_release checks and launches that file.
 * version_check_task runs the check and then, unless a restart is under way, makes the shortcut,
 * waits a second and reports "backend".
 */
#include "games/self_update.h"

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_settings.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/version.h"
#include "core/app.h"
#include "core/setup_complete.h"
#include "platform/file_writer.h"
#include "platform/folder.h"
#include "platform/process.h"
#include "platform/release_file.h"
#include "platform/shortcut.h"
#include "platform/signature.h"

namespace ludora {

namespace {

constexpr std::string_view helpers = "app_lib::helpers";
constexpr std::string_view task_target = "app_lib";

// Callers first confirm that the member is present; a value that is not a string reads as empty,
// which check_update takes as no update.
std::string text_member(const nlohmann::json& entry, const char* name) {
  const auto& value = entry[name];
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Streams the release to name in folder through its temporary name (an entry already there is
// refused, and a link is never followed), with blocking writes inside the task.
Task<Result<void>> fetch_release(std::string url, const platform::Folder& folder, std::string name,
                                 std::chrono::milliseconds stall_limit) {
  http::Request get;
  get.url = std::move(url);
  get.stall_timeout = stall_limit;
  auto opened = co_await http::open(std::move(get));
  if (!opened) co_return opened.failure();
  std::unique_ptr<http::Stream> body = std::move(opened).value();
  // A status outside 2xx ends the fetch before any file is created.
  if (!http::is_success(body->head().status)) co_return http::status_error("下载新版本失败", body->head().status);

  // Only the owner may run or change it until it has been checked.
  auto created = platform::FileWriter::create(folder, std::move(name), platform::Temporary::part, 0700);
  if (!created) co_return created.failure();
  platform::FileWriter file = std::move(created).value();
  for (;;) {
    auto chunk = co_await body->next();
    if (!chunk) co_return chunk.failure();
    // An empty chunk marks the end of the body.
    if (!chunk.value()) break;
    // Returning here drops the writer, which removes the unfinished temporary file.
    if (auto wrote = file.write(*chunk.value()); !wrote) co_return wrote;
  }
  // Only after commit does the final name exist, so holds(name) never sees a cut download.
  co_return file.commit();
}

Error start_failed(const std::string& text) {
  log::error(helpers, "启动新版本失败: " + text);
  return Error{text};
}

// Opens the release once and checks, marks and starts that one open file. A release that is not
// the publisher's, not signed for this product as the announced version, or that changed while
// it was checked, is removed, so the next start fetches it again.
Result<void> start_release(const platform::Folder& folder, const std::string& name, const std::string& version,
                           const UpdateSettings& settings) {
  // Removing the file makes the next start fetch it again. Failures to mark or start the file go
  // through start_failed instead and keep it.
  auto refuse = [&](const std::string& text) {
    (void)folder.remove(name);
    return start_failed(text);
  };
  auto opened = platform::ReleaseFile::open(folder, name);
  if (!opened) return refuse(opened.error());
  const platform::ReleaseFile& file = opened.value();
  auto signed_as = platform::verify_release(file, settings.publisher_public_key_pem);
  if (!signed_as) return refuse(signed_as.error());
  const auto& release = signed_as.value();
  if (release.product != build::PRODUCT_NAME) return refuse("发布的产品不符: " + release.product);
  // The announced version is newer than this one, so the signed one must be it.
  if (release.version != version) return refuse("签名的版本与清单不符: " + release.version);
  // The new copy knows itself by this name.
  if (!file.named_by(folder, name)) return refuse("文件在校验时被替换");
  if (auto marked = file.mark_executable(); !marked) return start_failed(marked.error());
  if (auto started = file.start(folder.path() / name); !started) return start_failed(started.error());
  return {};
}

}  // namespace

bool is_newer_version(std::string_view candidate, std::string_view current) {
  auto a = parse_version(candidate, VersionForm::dotted);
  auto b = parse_version(current, VersionForm::dotted);
  // A text that does not parse is never newer. Comparing numeric parts, "1.10.0" is newer than
  // "1.9.0".
  return a && b && compare_versions(a.value(), b.value()) > 0;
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
  // The manifest exchange as a whole is bounded in time, and an answer longer than the limit is
  // not read.
  get.total_timeout = settings.manifest_limit;
  get.body_limit = manifest_size_limit;
  auto fetched = co_await http::fetch(std::move(get));
  if (!fetched) co_return fetched.failure();
  if (const long status = fetched.value().head.status; !http::is_success(status))
    co_return http::status_error("获取版本信息失败", status);

  nlohmann::json manifest;
  try {
    manifest = nlohmann::json::parse(fetched.value().body);
  } catch (const nlohmann::json::exception& error) {
    // Malformed JSON is an error of the check, not an up-to-date answer.
    co_return Error{std::string("error decoding response body: ") + error.what()};
  }

  const nlohmann::json* entry = nullptr;
  if (manifest.is_object()) {
    auto product = manifest.find("ludora");
    if (product != manifest.end() && product->is_object()) {
      auto found = product->find(build::PRODUCT_NAME);
      // The expected shape is {"ludora":{"<product>":{...}}}. A missing or null entry is logged
      // and treated as up to date.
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
  // Equal versions end here, for example a current "1.2.0" against a manifest "1.2.0".
  if (version.empty() || url.empty() || !is_newer_version(version, settings.current_version)) {
    log::info(helpers, "版本检查完成");
    co_return UpdateOutcome::up_to_date;
  }
  log::info(helpers, "发现新版本: " + version);
  // The version becomes part of a file name beside the running program.
  if (version.find_first_of("\\/:") != std::string::npos) co_return Error{"版本号含有非法字符: " + version};

  auto executable = settings.executable();
  if (!executable) co_return executable.failure();
  auto opened_folder = platform::Folder::open(executable.value().parent_path());
  if (!opened_folder) co_return opened_folder.failure();
  const platform::Folder folder = std::move(opened_folder).value();
  // For version "1.3.0" the file is the product name followed by "1.3.0.exe".
  const std::string name = std::string(build::PRODUCT_NAME) + version + ".exe";

  // If the presence check itself fails, the release is downloaded as if absent.
  if (auto present = folder.holds(name); present && present.value()) {
    log::info(helpers, "新版本已存在，跳过下载");
  } else {
    log::info(helpers, "开始下载新版本: " + version + "...");
    auto fetched_release = co_await fetch_release(url, folder, name, settings.release_stall_limit);
    if (!fetched_release) co_return fetched_release.failure();
    log::info(helpers, "新版本下载完成");
  }

  if (auto started = start_release(folder, name, version, settings); !started) co_return started.failure();
  log::info(helpers, "新版本启动成功");
  // exit is called before returning, so restarting is reported only if exit comes back.
  settings.exit(0);
  co_return UpdateOutcome::restarting;
}

Task<void> version_check_task(App& app) { co_await version_check_task(app, build_update_settings(app)); }

Task<void> version_check_task(App& app, UpdateSettings settings) {
  // Copied out first, because settings is moved into check_update on the next line.
  auto create_shortcut = settings.create_shortcut;
  auto outcome = co_await check_update(std::move(settings));
  // A failed check is only logged, and start-up goes on to the shortcut and the "backend" report.
  if (!outcome) {
    log::warn(task_target, "版本检查未完成: " + outcome.error());
  } else if (outcome.value() == UpdateOutcome::restarting) {
    // While restarting, neither the shortcut nor the "backend" report is made.
    co_return;
  }
  if (auto shortcut = create_shortcut(); !shortcut) log::warn(task_target, "创建桌面快捷方式失败: " + shortcut.error());
  co_await Runtime::sleep(std::chrono::seconds(1));
  (void)set_complete(app, "backend");
}

}  // namespace ludora
