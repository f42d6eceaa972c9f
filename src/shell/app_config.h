#pragma once
// The application context: the program's identity, the windows it creates with their pages,
// and the one capability that grants the main window's local pages the plug-in commands.
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "shell/bridge.h"

namespace ludora {

struct Version {
  unsigned long major = 0;
  unsigned long minor = 0;
  unsigned long patch = 0;
  std::string pre_release;
  std::string build;
  bool operator==(const Version&) const = default;
};

// A semantic version "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; an error for anything else.
Result<Version> parse_version(std::string_view text);

struct AppContext {
  std::string product_name;
  std::string version_text;
  Version version;
  std::string identifier;
  std::vector<platform::WindowSpec> windows;  // in creation order: "main", then "splashscreen"
  Capability capability;
};

// Window titles: the product name followed by the site domain in parentheses.
std::string window_title();

// Builds the context of this build. Throws only when memory runs out or the version of the
// build does not read as a version.
AppContext build_context();

}  // namespace ludora
