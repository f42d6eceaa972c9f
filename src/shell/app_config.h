#pragma once
// The application context: the program's identity, the windows it creates with their pages,
// and the one capability that grants the main window's local pages the plug-in commands. The
// windows and the capability are those of config/, read when the build is configured.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "shell/bridge.h"

namespace ludora {

struct AppContext {
  std::string identifier;
  std::vector<platform::WindowSpec> windows;  // in creation order: "main", then "splashscreen"
  Capability capability;
};

// The plug-in commands that the main window's capability resolves to.
std::set<std::string, std::less<>> allowed_plugin_commands();

// Builds the context of a build of that version. Throws only when memory runs out or the
// version does not read as a semantic version.
AppContext build_context(std::string_view version);

// Runs build on a thread of its own with a large stack. When it throws, prints why to the
// standard error stream and ends the process with exit code 101.
AppContext build_context_or_end(const std::function<AppContext()>& build);

}  // namespace ludora
