// The application context: versions, the two windows, the capability.
#include "shell/app_config.h"

#include <gtest/gtest.h>

namespace ludora {
namespace {

TEST(AppConfig, ReadsSemanticVersionsOnly) {
  EXPECT_EQ(parse_version("2.2.0").value(), (Version{2, 2, 0, "", ""}));
  EXPECT_EQ(parse_version("2.10.0-beta.1+build.5").value(), (Version{2, 10, 0, "beta.1", "build.5"}));
  for (const char* bad : {"2.2", "2.2.0.1", "02.2.0", "2.2.0-", "v2.2.0", "2.2.x", "", "2..0", "2.2.0+"}) {
    EXPECT_FALSE(parse_version(bad).ok()) << bad;
  }
}

TEST(AppConfig, DescribesMainFirstHiddenThenTheVisibleSplash) {
  const AppContext context = build_context();
  EXPECT_EQ(context.identifier, "tevrin-Ludora");
  EXPECT_EQ(context.version, (Version{2, 2, 0, "", ""}));
  ASSERT_EQ(context.windows.size(), 2u);
  const auto& main = context.windows[0];
  const auto& splash = context.windows[1];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "ludora://localhost/");
  EXPECT_EQ(std::tie(main.width, main.height, main.min_width, main.min_height), std::make_tuple(1300, 870, 1300, 870));
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.decorations);
  EXPECT_EQ(splash.label, "splashscreen");
  EXPECT_EQ(splash.url, "ludora://localhost/splashscreen");
  EXPECT_EQ(std::tie(splash.width, splash.height), std::make_tuple(900, 500));
  EXPECT_FALSE(splash.resizable);
  EXPECT_TRUE(splash.visible);
  EXPECT_FALSE(splash.decorations);
  EXPECT_EQ(splash.background, (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(main.title, "TevrinLudora(ludora.localhost)");
  EXPECT_EQ(splash.title, main.title);
}

TEST(AppConfig, GrantsPluginCommandsToLocalPagesOfMainOnly) {
  const Capability capability = build_context().capability;
  struct Case {
    const char* label;
    bool local;
    const char* command;
    bool granted;
  };
  const Case cases[] = {
      {"main", true, "plugin:store|get", true},          {"main", true, "plugin:store|load", true},
      {"main", true, "plugin:protect|unprotect", true},  {"main", true, "plugin:opener|open_url", true},
      {"splashscreen", true, "plugin:store|get", false}, {"main", false, "plugin:store|get", false},
      {"Main", true, "plugin:store|get", false},         {"main", true, "plugin:window|minimize", false},
      {"main", true, "plugin:window|start_dragging", false}, {"main", true, "plugin:store|Get", false},
      // What the bridge implements is granted, and nothing else.
      {"main", true, "plugin:store|set", true},          {"main", true, "plugin:store|save", true},
      {"main", true, "plugin:protect|protect", true},    {"main", true, "plugin:store|delete", false},
      {"main", true, "plugin:store|clear", false},       {"main", true, "plugin:http|fetch", false},
      {"main", true, "plugin:opener|reveal_item_in_dir", false}, {"main", true, "plugin:os|platform", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capability.allows(c.label, c.local, c.command), c.granted) << c.label << " " << c.command;
  }
}

}  // namespace
}  // namespace ludora
