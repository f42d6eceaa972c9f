/*
 * Writes JSON text by hand. format_double turns a double into its shortest round-trip decimal, and
 * append_string quotes and escapes text while checking its UTF-8 through utf8_sequence.
 * append_sorted walks an nlohmann value recursively, sends numbers and strings to those two, and
 * emits object members in the map's own name order. write_sorted is append_sorted into a fresh
 * string.
 */
#include "common/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace ludora::json {

std::string format_double(double value) {
  if (!std::isfinite(value)) return "null";  // as JSON writers do: infinity and NaN have no JSON form
  // Zero is caught early because the scientific path below would give digits "0"; the sign bit
  // keeps -0.0 apart from 0.0.
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
  std::string out;
  if (value < 0) {
    out += '-';
    value = -value;
  }
  // Scientific form of the shortest round trip: d[.ddd]e±x.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "null";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  auto epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Adding one turns d.ddd×10^x into 0.dddd×10^(x+1): for 12.5, "1.25e+01" gives digits 125 and
  // exponent 2.
  int exponent = std::stoi(std::string(sci.substr(epos + 1))) + 1;  // value = 0.digits × 10^exponent
  const int n = static_cast<int>(digits.size());

  // Four layouts by exponent. 3.0 (digits 3, exponent 1) pads nothing and adds ".0". 12.5 puts the
  // point after two digits. 0.00001 (exponent -4) gets four zeros after "0.". Anything else, such
  // as 1e21 (exponent 22) or 1.5e-7 (exponent -6), falls to d[.ddd]e(exponent-1).
  if (n <= exponent && exponent <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - n), '0');
    out += ".0";
  } else if (exponent >= 1 && exponent <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(exponent));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(exponent));
  } else if (exponent >= -4 && exponent <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(exponent - 1);
  }
  return out;
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is malformed.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  std::size_t len;
  // lo and hi bound only the second byte: the narrower ranges for E0, ED, F0 and F4 shut out
  // overlong forms, surrogates and code points past U+10FFFF, while C0, C1 and F5 and above never
  // start a sequence.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF)
    len = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text counts as malformed.
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return len;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      default: break;
    }
    if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
      ++i;
      continue;
    }
    std::size_t len = utf8_sequence(text, i);
    // One bad byte gives one U+FFFD and the scan resumes at the next byte, so ED A0 80 turns into
    // three replacement characters.
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  out += '"';
}

void append_sorted(std::string& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null: out += "null"; break;
    case Type::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Type::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Type::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Type::number_float: out += format_double(value.get<double>()); break;
    case Type::string: append_string(out, value.get_ref<const std::string&>()); break;
    case Type::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        append_sorted(out, item);
      }
      out += ']';
      break;
    }
    case Type::object: {
      // nlohmann's object is a std::map: iteration is already in byte order of the names.
      out += '{';
      bool first = true;
      for (const auto& [name, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_string(out, name);
        out += ':';
        append_sorted(out, item);
      }
      out += '}';
      break;
    }
    // Binary and discarded values have no JSON text of their own and are written as null.
    case Type::binary:
    case Type::discarded: out += "null"; break;
  }
}

std::string write_sorted(const nlohmann::json& value) {
  std::string out;
  append_sorted(out, value);
  return out;
}

}  // namespace ludora::json
