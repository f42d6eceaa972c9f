#pragma once
// The setup step that runs once at start on the main thread: the game directory and its two
// folders, the tray with its menu, and the start of the start-up task.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/runtime.h"
#include "core/app.h"
#include "platform/desktop.h"

namespace ludora {

// The tray menu from top to bottom: identifier and text.
std::span<const platform::TrayItem> tray_menu();

// Whatever builds the tray icon with its menu (the desktop shell; a fake in tests).
using TrayBuilder =
    std::function<Result<void>(std::vector<platform::TrayItem> items, std::function<void(std::string)> handler)>;

// What the setup step starts and does not wait for.
using StartupTask = std::function<Task<void>(App&)>;

// Each failure stops the program with its message.
void setup_app(App& app, const TrayBuilder& tray, const StartupTask& startup_task);
// The same with this build's start-up task (the update check).
void setup_app(App& app, const TrayBuilder& tray);

// Success when anything exists at path already; otherwise creates it with its missing parents.
Result<void> ensure_dir(const std::filesystem::path& path);

// A choice of the tray menu, by its item's identifier.
void on_tray_menu_event(App& app, std::string_view id);

}  // namespace ludora
