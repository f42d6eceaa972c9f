/*
 * Tests lookup and content_type_for over an asset table of Brotli-compressed files. TestTable
 * compresses each text with the real encoder and keeps the streams, keys, blobs and entries
 * itself; table() hands out an AssetTable over them, so a fixture must outlive every lookup on its
 * table. The lookup tests pin the path rule: percent-decoding, the key itself before the page
 * forms, a fallback to /index.html, and decompression checked against the recorded plain size. The
 * content-type tests map file name extensions to MIME types.
 */
#include "shell/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace ludora {
namespace {

// A small table of real Brotli streams, one per entry, kept alive with the table.
class TestTable {
 public:
  TestTable(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [key, content] : files) add(key, content);
  }

  void add(const std::string& key, const std::string& content) {
    // BrotliEncoderMaxCompressedSize bounds the output; size goes in as the buffer's capacity and
    // comes back as the bytes written, hence the resize.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                      content.size(), reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                      out.data()));
    out.resize(size);
    streams_.push_back(std::move(out));
    keys_.push_back(key);
    // Blobs refer into streams_ and entries into keys_; both are deques, whose elements stay in
    // place when more are pushed at the back, so earlier references survive later additions.
    blobs_.push_back({streams_.back(), content.size()});
    // The entry links its key to its blob by index, the one just added.
    entries_.push_back({keys_.back(), blobs_.size() - 1});
  }

  std::vector<std::uint8_t>& stream(std::size_t i) { return streams_[i]; }
  AssetBlob& blob(std::size_t i) { return blobs_[i]; }

  // Built on each call from the current containers, so changes made through stream or blob before
  // the call are seen by the lookup.
  AssetTable table() const { return {entries_, blobs_}; }

 private:
  std::deque<std::vector<std::uint8_t>> streams_;
  std::deque<std::string> keys_;
  std::vector<AssetBlob> blobs_;
  std::vector<AssetEntry> entries_;
};

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TestTable site() {
  return {
      {"/index.html", "<div id=\"root\"></div>"},
      {"/splashscreen.html", "<p>检查更新中...</p>"},
      {"/docs/index.html", "docs"},
      {"/about", "about, no extension"},
      {"/about.html", "about page"},
      {"/assets/a b.js", "export const a = 1;"},
      {"/assets/游戏.png", "png bytes"},
      {"/assets/100%.txt", "percent"},
  };
}

TEST(AssetLookup, FindsTheFileByTheLookupRule) {
  struct Case {
    const char* path;
    const char* key;
  };
  // The key itself is tried first, then its page forms, key.html or key/index.html, and a trailing
  // slash is dropped; anything unmatched falls back to /index.html. Escapes decode in either hex
  // case, and a % not followed by two hex digits stays literal, so a broken escape keeps the path
  // from matching the file before it.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/user/member", "/index.html"},
      {"/user/member/", "/index.html"},
      {"/game/details/12", "/index.html"},
      {"/splashscreen", "/splashscreen.html"},
      {"/splashscreen.html", "/splashscreen.html"},
      {"/splashscreen/", "/splashscreen.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/about", "/about"},  // the key itself comes before key + ".html"
      {"/assets/a%20b.js", "/assets/a b.js"},
      {"/%73plashscreen", "/splashscreen.html"},
      {"/assets/%E6%B8%B8%E6%88%8F.png", "/assets/游戏.png"},
      {"/assets/%e6%b8%b8%e6%88%8f.png", "/assets/游戏.png"},
      {"/assets/100%.txt", "/assets/100%.txt"},  // not an escape: kept as it is
      {"/assets/a b.js%2", "/index.html"},
      {"/Index.html", "/index.html"},  // keys are compared exactly; this one falls through to the index
  };
  auto fixture = site();
  for (const auto& c : cases) {
    auto found = lookup(fixture.table(), c.path);
    ASSERT_TRUE(found.ok()) << c.path << ": " << found.error();
    EXPECT_EQ(found.value().key, c.key) << c.path;
  }
}

TEST(AssetLookup, AnswersTheDecompressedContentWithItsType) {
  auto fixture = site();
  auto index = lookup(fixture.table(), "/user/member");
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_EQ(text(index.value().bytes), "<div id=\"root\"></div>");
  EXPECT_EQ(index.value().content_type, "text/html");

  auto splash = lookup(fixture.table(), "/splashscreen");
  ASSERT_TRUE(splash.ok()) << splash.error();
  EXPECT_EQ(text(splash.value().bytes), "<p>检查更新中...</p>");

  auto script = lookup(fixture.table(), "/assets/a%20b.js");
  ASSERT_TRUE(script.ok()) << script.error();
  EXPECT_EQ(text(script.value().bytes), "export const a = 1;");
  EXPECT_EQ(script.value().content_type, "text/javascript");
}

TEST(AssetLookup, AnEmptyFileIsAnsweredEmpty) {
  TestTable fixture{{"/index.html", "i"}, {"/assets/empty.css", ""}};
  auto found = lookup(fixture.table(), "/assets/empty.css");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(found.value().key, "/assets/empty.css");
  EXPECT_TRUE(found.value().bytes.empty());
}

TEST(AssetLookup, ReportsADamagedStreamInsteadOfAnsweringGarbage) {
  auto fixture = site();
  // Flips a byte in the middle and cuts two from the end; the error must name the key of the
  // damaged file.
  fixture.stream(0)[fixture.stream(0).size() / 2] ^= 0x5a;
  fixture.stream(0).resize(fixture.stream(0).size() - 2);
  auto cut = lookup(fixture.table(), "/");
  ASSERT_FALSE(cut.ok());
  EXPECT_NE(cut.error().find("/index.html"), std::string::npos) << cut.error();

  // A stream longer than its recorded size is damage too.
  auto other = site();
  // The recorded plain size must match exactly: one less fails, and after adding two it is one
  // more and fails too.
  other.blob(1).plain_size -= 1;
  EXPECT_FALSE(lookup(other.table(), "/splashscreen").ok());
  other.blob(1).plain_size += 2;
  EXPECT_FALSE(lookup(other.table(), "/splashscreen").ok());
}

TEST(AssetLookup, FailsOnlyWhenNothingAndNoIndexPageMatches) {
  // Without /index.html a direct match still works, but / and any unmatched path fail because the
  // fallback has nothing to give.
  TestTable fixture{{"/splashscreen.html", "s"}};
  EXPECT_TRUE(lookup(fixture.table(), "/splashscreen").ok());
  EXPECT_FALSE(lookup(fixture.table(), "/").ok());
  EXPECT_FALSE(lookup(fixture.table(), "/user/member").ok());
}

TEST(AssetContentType, FollowsTheFileName) {
  struct Case {
    const char* name;
    const char* type;
  };
  // Extensions match in any case (PNG), a name without an extension gets application/octet-stream,
  // and a dot in a folder name is not an extension.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-8rTx4p3B.js", "text/javascript"},
      {"/assets/chunk.mjs", "text/javascript"},
      {"/assets/index-JPHmtEpg.css", "text/css"},
      {"/assets/PingFang-Hx9ZOlnQ.ttf", "font/ttf"},
      {"/assets/u-CZ9V6fUy.PNG", "image/png"},
      {"/assets/gold-CLJPIGYL.svg", "image/svg+xml"},
      {"/manifest.json", "application/json"},
      {"/assets/f.woff2", "font/woff2"},
      {"/assets/f.woff", "font/woff"},
      {"/assets/p.jpeg", "image/jpeg"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/LICENSE", "application/octet-stream"},
      {"/assets.v2/LICENSE", "application/octet-stream"},
      {"/assets/x.unknown", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace ludora
