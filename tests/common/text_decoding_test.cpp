/*
 * Tests encoding-label lookup, reading the charset from a Content-Type, and decoding response
 * bodies to UTF-8. encoding_for_label maps a label to a canonical encoding name, or to an empty
 * string when unknown. charset_parameter reads the charset only from a well-formed media type.
 * decode_body combines both with byte order marks and falls back to UTF-8. Malformed input never
 * fails: it becomes U+FFFD.
 */
#include "common/text_decoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ludora::text {
namespace {

TEST(EncodingLabels, EveryLabelOfTheStandardIsKnownAndDecodes) {
  // The Encoding Standard's own label table.
  auto path = std::filesystem::path(__FILE__).parent_path() / "data/whatwg-encoding-labels.json";
  std::ifstream file(path);
  // The path is streamed into the message so that a missing data file shows where it was looked
  // for. ASSERT stops before parsing an absent stream.
  ASSERT_TRUE(file) << path;
  auto table = nlohmann::json::parse(file);
  std::set<std::string> names;
  // The table is a list of groups, each holding encodings with a canonical name and its labels.
  // Every label must map to exactly that name.
  for (const auto& group : table) {
    for (const auto& encoding : group["encodings"]) {
      const std::string name = encoding["name"];
      names.insert(name);
      for (const auto& label : encoding["labels"])
        EXPECT_EQ(encoding_for_label(label.get<std::string>()), name) << label;
    }
  }
  // Every encoding has a working decoder: plain ASCII survives each ASCII-compatible one.
  for (const auto& name : names) {
    // These four are skipped because plain ASCII is not expected to come back unchanged from them.
    // For example, the replacement decoder turns any body into one U+FFFD, as a decode_body case
    // below shows.
    if (name == "utf-16le" || name == "utf-16be" || name == "replacement" || name == "iso-2022-jp") continue;
    EXPECT_EQ(decode("status 200", name), "status 200") << name;
  }
}

TEST(EncodingLabels, CaseAndSurroundingBlanksDoNotCount) {
  // Surrounding blanks, including tabs, are trimmed and case is ignored. Aliases such as Latin1
  // map to their canonical name, and an unknown or empty label gives an empty string rather than a
  // default.
  EXPECT_EQ(encoding_for_label(" GBK\t"), "gbk");
  EXPECT_EQ(encoding_for_label("Latin1"), "windows-1252");
  EXPECT_EQ(encoding_for_label("UTF8"), "utf-8");
  EXPECT_EQ(encoding_for_label("utf-9"), "");
  EXPECT_EQ(encoding_for_label(""), "");
}

TEST(CharsetParameter, ReadsOnlyValidMediaTypes) {
  struct Case {
    const char* content_type;
    std::optional<std::string> charset;
  };
  // A charset is read only when both type and subtype are non-empty tokens without blanks. The
  // first charset parameter wins (big5 over gbk). The parameter name is case-insensitive, quotes
  // and backslash escapes are removed, and the value keeps its own case, as GBK shows.
  const Case cases[] = {
      {"text/html; charset=GBK", "GBK"},
      {"text/html;charset=\"utf-16le\"", "utf-16le"},
      {"application/json; foo=bar; CHARSET=big5 ; charset=gbk", "big5"},
      {"application/json; charset=\"a\\\"b\"", "a\"b"},
      {"  text/plain ; charset=koi8-r  ", "koi8-r"},
      {"application/json", std::nullopt},
      {"charset=gbk", std::nullopt},
      {"text/; charset=gbk", std::nullopt},
      {"/html; charset=gbk", std::nullopt},
      {"te xt/html; charset=gbk", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(charset_parameter(c.content_type), c.charset) << c.content_type;
}

TEST(DecodeBody, ChoosesTheEncodingFromHeaderAndByteOrderMark) {
  const std::string zhong_gbk = "\xD6\xD0\xCE\xC4";      // 中文 in GBK
  const std::string zhong = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8
  struct Case {
    const char* what;
    std::string body;
    std::string content_type;
    std::string text;
  };
  // Order of choice: a byte order mark first, then the header's charset, then UTF-8 when the
  // header is missing, unknown or not a valid media type. A UTF-8 mark is dropped from the text.
  // An iso-2022-kr label selects the replacement decoder, which yields a single U+FFFD.
  const Case cases[] = {
      {"GBK named by charset", zhong_gbk, "text/html; charset=GBK", zhong},
      {"gb2312 label", zhong_gbk, "text/html; charset=gb2312", zhong},
      {"no header", zhong, "", zhong},
      {"unknown label read as UTF-8", zhong, "text/html; charset=no-such-thing", zhong},
      {"invalid media type read as UTF-8", zhong, "charset=gbk", zhong},
      {"UTF-16LE mark beats the header", std::string("\xFF\xFE\x2D\x4E\x87\x65", 6), "text/html; charset=GBK", zhong},
      {"UTF-16BE mark", std::string("\xFE\xFF\x4E\x2D\x65\x87", 6), "", zhong},
      {"UTF-8 mark dropped", "\xEF\xBB\xBF" + zhong, "text/plain; charset=GBK", zhong},
      {"UTF-16LE by charset", std::string("o\0k\0", 4), "text/plain; charset=utf-16le", "ok"},
      {"latin1 means windows-1252", "caf\xE9 \x80", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"windows-1252 holes are C1 controls", "\x81", "text/plain; charset=windows-1252", "\xC2\x81"},
      {"shift_jis", "\x82\xA0", "text/plain; charset=sjis", "\xE3\x81\x82"},
      {"euc-kr", "\xB0\xA1", "text/plain; charset=euc-kr", "\xEA\xB0\x80"},
      {"big5", "\xA4\xA4", "text/plain; charset=big5", "\xE4\xB8\xAD"},
      {"replacement", "abc", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"x-user-defined", "a\x80", "text/plain; charset=x-user-defined", "a\xEF\x9E\x80"},
      {"iso-8859-16", "\xA4\xAA\xFE", "text/plain; charset=iso-8859-16", "\xE2\x82\xAC\xC8\x98\xC8\x9B"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body(c.body, c.content_type), c.text) << c.what;
}

TEST(DecodeBody, MalformedBytesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string body;
    std::string content_type;
    std::string text;
  };
  // The number of U+FFFD per case comes from the bytes. A truncated valid prefix at the end gives
  // one. The two-byte overlong form gives two and the three-byte encoded surrogate gives three,
  // one per byte. In UTF-16, a trailing odd byte gives one, and a lone surrogate gives one
  // followed by the next unit.
  const Case cases[] = {
      {"stray continuation byte", "a\x80z", "", "a" + fffd + "z"},
      {"truncated sequence at the end", "ok\xE4\xB8", "", "ok" + fffd},
      {"overlong encoding", "\xC0\xAF", "", fffd + fffd},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80", "", fffd + fffd + fffd},
      {"GBK with a cut character", "\xD6", "text/plain; charset=gbk", fffd},
      {"odd UTF-16 length",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "", "a" + fffd},
      {"lone UTF-16 surrogate",
       std::string("\xFF\xFE\x00\xD8"
                   "a\0",
                   6),
       "", fffd + "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body(c.body, c.content_type), c.text) << c.what;
}

}  // namespace
}  // namespace ludora::text
