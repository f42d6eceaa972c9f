// The generator's output, compiled and linked as the launcher links it: a small fixture folder,
// and the launcher's own table built from the web interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "shell/asset_table.h"

namespace ludora {
const AssetTable& fixture_assets();
}

namespace {

using namespace ludora;
namespace fs = std::filesystem;

// Reads the whole file in binary; an unreadable path gives an empty string, so a comparison
// against it fails rather than throws.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string text(const Asset& asset) { return {asset.bytes.begin(), asset.bytes.end()}; }

// A missing path is recorded as a test failure but the test goes on: the empty Asset returned then
// makes the later checks on key and content fail too, instead of the test stopping.
Asset must_find(const AssetTable& table, const std::string& path) {
  auto found = lookup(table, path);
  EXPECT_TRUE(found.ok()) << path << ": " << found.error();
  return found.ok() ? std::move(found).value() : Asset{};
}

// An unknown key fails the test and returns a reference to a static empty entry, so the caller can
// still read fields without touching a dangling reference.
const AssetEntry& entry(const AssetTable& table, std::string_view key) {
  for (const auto& e : table.entries)
    if (e.key == key) return e;
  ADD_FAILURE() << "no key " << key;
  static const AssetEntry none{};
  return none;
}

TEST(GeneratedTable, HoldsEveryFileOfTheFolderWithItsContent) {
  const auto& table = fixture_assets();
  std::set<std::string> expected;
  for (const auto& file : fs::recursive_directory_iterator(FIXTURE_DIR)) {
    if (!file.is_regular_file()) continue;
    // The key is the file's path relative to the folder, with forward slashes and a leading slash:
    // FIXTURE_DIR/assets/a.js becomes "/assets/a.js".
    std::string key = "/" + fs::relative(file.path(), FIXTURE_DIR).generic_string();
    expected.insert(key);
    auto found = lookup(table, key);
    ASSERT_TRUE(found.ok()) << key << ": " << found.error();
    EXPECT_EQ(found.value().key, key);
    EXPECT_EQ(text(found.value()), read_file(file.path())) << key;
  }
  std::set<std::string> keys;
  for (const auto& e : table.entries) keys.emplace(e.key);
  // Comparing the whole key set also catches entries the table holds for files that are not in the
  // folder.
  EXPECT_EQ(keys, expected);
}

TEST(GeneratedTable, StoresIdenticalContentsOnce) {
  const auto& table = fixture_assets();
  const auto& a = entry(table, "/assets/index-B0xpmgY9.js");
  const auto& b = entry(table, "/assets/src-UW24ZMRV-B0xpmgY9.js");
  EXPECT_EQ(a.blob, b.blob);
  // Seven files, two of them alike: six streams, each stored at its own place.
  EXPECT_EQ(table.entries.size(), 7u);
  ASSERT_EQ(table.blobs.size(), 6u);
  // Distinct data pointers show that no two blobs share storage, so the deduplication lives only
  // in the entries' blob indices.
  std::set<const std::uint8_t*> places;
  for (const auto& blob : table.blobs) places.insert(blob.compressed.data());
  EXPECT_EQ(places.size(), table.blobs.size());
  EXPECT_EQ(text(must_find(table, "/assets/index-B0xpmgY9.js")),
            text(must_find(table, "/assets/src-UW24ZMRV-B0xpmgY9.js")));
}

TEST(GeneratedTable, KeysOutsideAsciiAndWithSpacesSurviveTheGenerator) {
  const auto& table = fixture_assets();
  // The request path arrives percent-encoded, while the stored key keeps the raw UTF-8 name, so
  // lookup is expected to decode the path before it matches.
  auto svg = must_find(table, "/assets/%E5%9B%BE%E6%A0%87.svg");
  EXPECT_EQ(svg.key, "/assets/图标.svg");
  EXPECT_EQ(svg.content_type, "image/svg+xml");
  EXPECT_EQ(must_find(table, "/assets/style%20sheet.css").key, "/assets/style sheet.css");
}

TEST(LauncherTable, AnswersThePagesByTheLookupRule) {
  const auto& table = embedded_assets();
  // Any path that names no file, the root included, is expected to fall back to the index page.
  for (const char* path : {"/", "/index.html", "/user/member", "/game/details/3"}) {
    auto page = must_find(table, path);
    EXPECT_EQ(page.key, "/index.html") << path;
    EXPECT_EQ(page.content_type, "text/html");
    EXPECT_NE(text(page).find("<div id=\"root\"></div>"), std::string::npos);
  }
  // The splash page is found both by its bare name and with its extension.
  for (const char* path : {"/splashscreen", "/splashscreen.html"}) {
    auto page = must_find(table, path);
    EXPECT_EQ(page.key, "/splashscreen.html") << path;
    EXPECT_NE(text(page).find("检查更新中..."), std::string::npos);
    EXPECT_EQ(text(page).find("<script"), std::string::npos) << "the splash page runs no script";
  }
}

TEST(LauncherTable, ServesWhatTheIndexPageAndTheStyleSheetLoad) {
  const auto& table = embedded_assets();
  const std::string index = text(must_find(table, "/"));

  std::smatch script, sheet;
  // Each capture holds the attribute value, which is then looked up as a request path exactly as
  // the browser would send it.
  ASSERT_TRUE(std::regex_search(index, script, std::regex(R"re(<script type="module" crossorigin src="([^"]+)")re")));
  ASSERT_TRUE(std::regex_search(index, sheet, std::regex(R"re(<link rel="stylesheet" crossorigin href="([^"]+)")re")));

  auto bundle = must_find(table, script[1]);
  EXPECT_EQ(bundle.key, script[1].str()) << "the bundle must not fall back to the index page";
  EXPECT_EQ(bundle.content_type, "text/javascript");

  auto css = must_find(table, sheet[1]);
  EXPECT_EQ(css.key, sheet[1].str());
  EXPECT_EQ(css.content_type, "text/css");

  // Each weight of the body font: the system's copy may come first; the embedded subset is the fallback.
  const std::string sheet_text = text(css);
  // Group 1 is the first url() after any local() sources, and group 2 is the face's weight.
  const std::regex face(R"re(font-family:"?PingFang"?;src:(?:local\([^)]*\),)*url\(([^)]+)\)[^}]*font-weight:(\d+))re");
  std::map<std::string, std::string> expected{{"400", BODY_FONT_REGULAR}, {"700", BODY_FONT_BOLD}};
  for (auto it = std::sregex_iterator(sheet_text.begin(), sheet_text.end(), face); it != std::sregex_iterator(); ++it) {
    const auto& found = *it;
    auto weight = expected.find(found[2].str());
    ASSERT_NE(weight, expected.end()) << "a face of weight " << found[2];
    auto font = must_find(table, found[1]);
    EXPECT_EQ(font.key, found[1].str());
    EXPECT_EQ(font.content_type, "font/woff2");
    EXPECT_TRUE(text(font) == read_file(weight->second)) << "the weight " << weight->first << " arrives byte for byte";
    // Erasing the matched weight means a second face with the same weight fails the ASSERT_NE
    // above.
    expected.erase(weight);
  }
  EXPECT_TRUE(expected.empty()) << "the style sheet names both weights of the body font";
}

TEST(LauncherTable, DefaultWindowIconIsA32By32RgbaPng) {
  auto icon = default_window_icon();
  // 8 signature bytes plus a full IHDR chunk come to 33 bytes, so this check guarantees that the
  // reads up to offset 25 stay in range.
  ASSERT_GT(icon.size(), 33u);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), icon.begin()));
  // Reads four bytes as a big-endian unsigned integer, which is how PNG stores its chunk fields.
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(icon[at]) << 24 | std::uint32_t(icon[at + 1]) << 16 | std::uint32_t(icon[at + 2]) << 8 |
           icon[at + 3];
  };
  // Offsets 8 to 11 hold the chunk length, so the first chunk's type sits at offset 12.
  EXPECT_EQ(std::string(icon.begin() + 12, icon.begin() + 16), "IHDR");
  // Width at 16 and height at 20, with bit depth and colour type following at 24 and 25.
  EXPECT_EQ(be32(16), 32u);
  EXPECT_EQ(be32(20), 32u);
  EXPECT_EQ(icon[24], 8) << "bit depth";
  EXPECT_EQ(icon[25], 6) << "colour type RGBA";
}

}  // namespace
