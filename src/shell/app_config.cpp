#include "shell/app_config.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "build_settings.h"

namespace ludora {

namespace {

Result<unsigned long> number_part(std::string_view text) {
  unsigned long value = 0;
  // Semantic versions forbid leading zeros.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return Error{"invalid version number"};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return Error{"invalid version number"};
  return value;
}

bool identifiers_ok(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  Version version;
  if (const auto plus = text.find('+'); plus != text.npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!identifiers_ok(version.build)) return Error{"invalid build metadata"};
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != text.npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!identifiers_ok(version.pre_release)) return Error{"invalid pre-release"};
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  const auto second = first == text.npos ? text.npos : text.find('.', first + 1);
  if (second == text.npos) return Error{"unexpected end of input while parsing version"};
  auto major = number_part(text.substr(0, first));
  auto minor = number_part(text.substr(first + 1, second - first - 1));
  auto patch = number_part(text.substr(second + 1));
  if (!major || !minor || !patch) return Error{"invalid version number"};
  version.major = major.value();
  version.minor = minor.value();
  version.patch = patch.value();
  return version;
}

std::string window_title() {
  return std::string(build::PRODUCT_NAME) + "(" + build::SITE_DOMAIN + ")";
}

AppContext build_context() {
  AppContext context;
  context.product_name = build::PRODUCT_NAME;
  context.version_text = build::CURRENT_VERSION;
  auto version = parse_version(context.version_text);
  if (!version) throw std::runtime_error("version " + context.version_text + ": " + version.error());
  context.version = version.value();
  context.identifier = build::APP_IDENTIFIER;

  const std::string origin(own_origin);
  platform::WindowSpec main;
  main.label = "main";
  main.url = origin + "/";
  main.title = window_title();
  main.width = main.min_width = 1300;
  main.height = main.min_height = 870;
  main.resizable = true;
  main.decorations = false;
  main.visible = false;
  main.center = true;
  // Closing it from the window manager does what its own close button does.
  main.close_ends_program = true;

  platform::WindowSpec splash;
  splash.label = "splashscreen";
  splash.url = origin + "/splashscreen";
  splash.title = window_title();
  splash.width = splash.min_width = 900;
  splash.height = splash.min_height = 500;
  splash.resizable = false;
  splash.decorations = false;
  splash.visible = true;
  splash.center = true;
  splash.dark = true;
  splash.background = std::array<std::uint8_t, 4>{0, 0, 0, 255};

  context.windows = {main, splash};
  // The main window may call exactly the plug-in commands the bridge implements.
  context.capability = Capability{"main", Bridge::plugin_command_keys()};
  return context;
}

}  // namespace ludora
