// The application context: the two windows, the capability, and a build whose context cannot be built.
#include "shell/app_config.h"
#include "shell/bridge.h"

#include <array>
#include <new>

#include <gtest/gtest.h>

namespace ludora {
namespace {

// Window order matters: main must be windows[0] and the splash windows[1], and the version text
// must parse for the context to build.
TEST(AppConfig, DescribesMainFirstHiddenThenTheVisibleSplash) {
  const AppContext context = build_context("2.2.0");
  EXPECT_EQ(context.identifier, "tevrin-Ludora");
  ASSERT_EQ(context.windows.size(), 2u);
  const auto& main = context.windows[0];
  const auto& splash = context.windows[1];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "ludora://localhost/");
  // The minimum equals the starting size, so main can grow but never shrink below 1300 by 870.
  EXPECT_EQ(std::tie(main.width, main.height, main.min_width, main.min_height), std::make_tuple(1300, 870, 1300, 870));
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.dark);
  // Closing main ends the program; closing the splash does not.
  EXPECT_TRUE(main.close_ends_program);
  // The dark page colour behind the page until it paints: no white flash.
  EXPECT_EQ(main.background, (std::array<std::uint8_t, 4>{24, 27, 34, 255}));
  EXPECT_EQ(splash.label, "splashscreen");
  EXPECT_EQ(splash.url, "ludora://localhost/splashscreen");
  EXPECT_EQ(std::tie(splash.width, splash.height), std::make_tuple(900, 500));
  EXPECT_FALSE(splash.resizable);
  EXPECT_TRUE(splash.visible);
  EXPECT_FALSE(splash.decorations);
  EXPECT_TRUE(splash.center);
  EXPECT_TRUE(splash.dark);
  EXPECT_FALSE(splash.close_ends_program);
  EXPECT_EQ(std::tie(splash.min_width, splash.min_height), std::make_tuple(900, 500));
  EXPECT_EQ(splash.background, (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(main.title, "TevrinLudora(ludora.localhost)");
  EXPECT_EQ(splash.title, main.title);
}

// allows grants only when the label is exactly main, the page is local and the command is in the
// granted set; labels and command names are matched with case.
TEST(AppConfig, GrantsPluginCommandsToLocalPagesOfMainOnly) {
  const Capability capability = build_context("2.2.0").capability;
  struct Case {
    const char* label;
    bool local;
    const char* command;
    bool granted;
  };
  const Case cases[] = {
      {"main", true, "plugin:store|get", true},
      {"main", true, "plugin:store|load", true},
      {"main", true, "plugin:protect|unprotect", true},
      {"main", true, "plugin:opener|open_url", true},
      {"splashscreen", true, "plugin:store|get", false},
      {"main", false, "plugin:store|get", false},
      {"Main", true, "plugin:store|get", false},
      {"main", true, "plugin:window|minimize", false},
      {"main", true, "plugin:window|start_dragging", false},
      {"main", true, "plugin:store|Get", false},
      // What the bridge implements is granted, and nothing else.
      {"main", true, "plugin:store|set", true},
      {"main", true, "plugin:store|save", true},
      {"main", true, "plugin:protect|protect", true},
      {"main", true, "plugin:store|delete", false},
      {"main", true, "plugin:store|clear", false},
      {"main", true, "plugin:http|fetch", false},
      {"main", true, "plugin:opener|reveal_item_in_dir", false},
      {"main", true, "plugin:os|platform", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capability.allows(c.label, c.local, c.command), c.granted) << c.label << " " << c.command;
  }
  // The configuration grants exactly the plug-in commands the bridge implements.
  EXPECT_EQ(allowed_plugin_commands(), Bridge::plugin_command_keys());
}

TEST(AppConfig, AContextThatCannotBeBuiltEndsTheProgramWith101) {
  // 2.2 lacks a patch number, so build_context throws; build_context_or_end writes the error to
  // stderr, which the pattern matches whole, and exits with 101.
  EXPECT_EXIT(build_context_or_end([] { return build_context("2.2"); }), ::testing::ExitedWithCode(101),
              "^error while building the application context: version 2\\.2: unexpected end of input while "
              "parsing version\n$");
  // Any exception, not only a version error, ends the same way with its what() text.
  EXPECT_EXIT(build_context_or_end([]() -> AppContext { throw std::bad_alloc(); }), ::testing::ExitedWithCode(101),
              "^error while building the application context: std::bad_alloc\n$");
}

TEST(AppConfig, ABuiltContextComesBackFromItsThread) {
  // A two-digit minor and a pre-release tag still parse, and the finished context is handed back
  // with both windows and main as the capability's window.
  const AppContext context = build_context_or_end([] { return build_context("2.10.0-beta.1"); });
  ASSERT_EQ(context.windows.size(), 2u);
  EXPECT_EQ(context.windows[0].label, "main");
  EXPECT_EQ(context.capability.window, "main");
}

}  // namespace
}  // namespace ludora
