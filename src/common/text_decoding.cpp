/*
 * Turns response bytes into UTF-8. decode_body looks for a byte-order mark, then for a charset
 * parameter in the Content-Type, maps its label to an encoding name through the sorted kLabels
 * table, and calls decode. decode handles the replacement, x-user-defined and iso-8859-16
 * encodings itself and gives the rest to an ICU converter found in kConverters. That converter's
 * substitute callback turns malformed input into U+FFFD.
 */
#include "common/text_decoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <utility>

#include "common/encoding_tables.h"
#include "common/http_grammar.h"

namespace ludora::text {

using tables::kConverters;
using tables::kLabels;
using tables::Label;

namespace {

bool is_http_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Labels are trimmed with form feed counted as a blank as well; media types are not.
std::string_view trim(std::string_view text, bool form_feed_too) {
  auto blank = [&](char c) { return is_http_blank(c) || (form_feed_too && c == '\f'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Substitution {
  bool windows_1252;
};

// Malformed input becomes U+FFFD whatever substitute the converter itself would pick; the five
// bytes windows-1252 leaves unassigned in ICU map to the C1 controls, as in the Encoding Standard.
void substitute(const void* context, UConverterToUnicodeArgs* args, const char* units, int32_t length,
                UConverterCallbackReason reason, UErrorCode* error) {
  // Only unassigned, illegal and irregular input reach the replacement below; the error is cleared
  // so ICU carries on converting after it instead of stopping at the first bad sequence.
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  *error = U_ZERO_ERROR;
  const auto* how = static_cast<const Substitution*>(context);
  // A single unassigned byte in windows-1252 becomes the code point of the same value, e.g. 0x81
  // gives U+0081.
  if (how->windows_1252 && length == 1) {
    auto byte = static_cast<unsigned char>(units[0]);
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
      UChar control = byte;
      ucnv_cbToUWriteUChars(args, &control, 1, 0, error);
      return;
    }
  }
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// Three bytes at most suffice: every code point fed here is below 0x10000.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// ISO-8859-16 is missing from the ICU data of the platform: its upper half, from 0xA0.
constexpr char16_t kIso8859_16[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD,
    0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB,
    0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
    0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A,
    0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107,
    0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

std::string decode_with_icu(std::string_view bytes, const char* converter_name, bool windows_1252) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(converter_name, &status), ucnv_close);
  // Without a converter, non-empty input becomes one U+FFFD.
  if (U_FAILURE(status) || !converter) return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  // Static so the context pointer outlives every converter that holds it.
  static const Substitution plain{false};
  static const Substitution cp1252{true};
  ucnv_setToUCallBack(converter.get(), substitute, windows_1252 ? &cp1252 : &plain, nullptr, nullptr, &status);
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), status);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string_view encoding_for_label(std::string_view label) {
  std::string key = lower(trim(label, true));
  // The binary search needs kLabels sorted ascending by label; " Latin1 " is looked up as
  // "latin1".
  auto it = std::lower_bound(std::begin(kLabels), std::end(kLabels), key,
                             [](const Label& entry, const std::string& k) { return entry.label < k; });
  if (it == std::end(kLabels) || it->label != key) return {};
  return it->encoding;
}

std::optional<std::string> charset_parameter(std::string_view content_type) {
  std::string_view rest = trim(content_type, false);
  auto slash = rest.find('/');
  // The type and subtype must both be tokens, or no charset is read at all; "text/html" with no
  // ';' also gives none.
  if (slash == std::string_view::npos || !http::is_token(rest.substr(0, slash))) return std::nullopt;
  rest.remove_prefix(slash + 1);
  auto semicolon = rest.find(';');
  std::string_view subtype = rest.substr(0, semicolon);
  while (!subtype.empty() && is_http_blank(subtype.back())) subtype.remove_suffix(1);
  if (!http::is_token(subtype)) return std::nullopt;
  if (semicolon == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(semicolon);

  // Each pass starts at a ';'. A name followed by ';' before any '=' is skipped, and one with
  // neither after it ends the search.
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ";"
    while (!rest.empty() && is_http_blank(rest.front())) rest.remove_prefix(1);
    auto end = rest.find_first_of(";=");
    const std::string_view name = rest.substr(0, end);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
    if (rest.front() == ';') continue;
    rest.remove_prefix(1);  // the "="
    std::string value;
    if (!rest.empty() && rest.front() == '"') {
      rest.remove_prefix(1);
      while (!rest.empty() && rest.front() != '"') {
        // A backslash keeps the next character as is, so charset="utf\-8" reads as utf-8; an
        // unclosed quote runs to the end.
        if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
        value += rest.front();
        rest.remove_prefix(1);
      }
      if (!rest.empty()) rest.remove_prefix(1);  // closing quote
      auto next = rest.find(';');
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    } else {
      auto next = rest.find(';');
      std::string_view raw = rest.substr(0, next);
      while (!raw.empty() && is_http_blank(raw.back())) raw.remove_suffix(1);
      value = std::string(raw);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
      // An empty unquoted value is passed over, but an empty quoted one is returned as it stands.
      if (value.empty()) continue;
    }
    // Names compare without case, and the first charset found wins.
    if (http::iequals(name, "charset")) return value;
  }
  return std::nullopt;
}

std::string decode(std::string_view bytes, std::string_view encoding) {
  if (encoding == "replacement") return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  if (encoding == "x-user-defined" || encoding == "iso-8859-16") {
    const bool user_defined = encoding == "x-user-defined";
    std::string out;
    for (char ch : bytes) {
      auto c = static_cast<unsigned char>(ch);
      if (user_defined) {
        // Bytes from 0x80 map in order onto code points from 0xF780, e.g. 0x81 gives U+F781; for
        // iso-8859-16, bytes below 0xA0 are themselves and the rest index the table.
        append_utf8(out, c < 0x80 ? c : 0xF780 + (c - 0x80));
      } else {
        append_utf8(out, c < 0xA0 ? c : kIso8859_16[c - 0xA0]);
      }
    }
    return out;
  }
  // An encoding not listed in kConverters is read as UTF-8.
  const char* converter = "UTF-8";
  for (const auto& [name, icu_name] : kConverters) {
    if (name == encoding) {
      converter = icu_name;
      break;
    }
  }
  return decode_with_icu(bytes, converter, encoding == "windows-1252");
}

std::string decode_body(std::string_view body, std::string_view content_type) {
  // substr clips to the body's length, so bodies shorter than a mark are compared without reading
  // past their end.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return decode(body.substr(3), "utf-8");
  if (body.substr(0, 2) == "\xFF\xFE") return decode(body.substr(2), "utf-16le");
  if (body.substr(0, 2) == "\xFE\xFF") return decode(body.substr(2), "utf-16be");
  std::string_view encoding = "utf-8";
  if (auto charset = charset_parameter(content_type)) {
    // An unknown label leaves UTF-8 in place rather than failing.
    if (auto named = encoding_for_label(*charset); !named.empty()) encoding = named;
  }
  return decode(body, encoding);
}

}  // namespace ludora::text
