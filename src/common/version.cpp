/*
 * Parses dotted version strings and orders them. parse_version strips build metadata after '+',
 * then a pre-release after the first '-', and reads the rest as dot-separated numbers; the
 * semantic form requires exactly three, without leading zeros. compare_versions orders by the
 * numbers, then by pre-release identifiers through compare_identifier; build metadata never takes
 * part.
 */
#include "common/version.h"

#include <algorithm>
#include <charconv>

namespace ludora {

namespace {

bool is_digits(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Always yields at least one part: "" gives one empty part, and "1." gives "1" and "", which the
// identifier and digit checks then reject.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

bool identifiers_ok(std::string_view text) {
  const auto parts = split_dots(text);
  return std::all_of(parts.begin(), parts.end(), is_identifier);
}

bool read_number(std::string_view part, VersionForm form, std::uint64_t& value) {
  if (!is_digits(part)) return false;
  // Semantic versions forbid leading zeros.
  if (form == VersionForm::semantic && part.size() > 1 && part[0] == '0') return false;
  // A number too large for 64 bits fails here as an invalid version number.
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  return error == std::errc() && end == part.data() + part.size();
}

int compare_identifier(std::string_view a, std::string_view b) {
  const bool a_number = is_digits(a);
  const bool b_number = is_digits(b);
  // Numeric identifiers compare by value: once leading zeros are gone, the longer is larger and
  // equal lengths compare as text, so "9" < "10". A numeric identifier ranks below any other, and
  // the rest compare by bytes.
  if (a_number && b_number) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  } else if (a_number != b_number) {
    return a_number ? -1 : 1;
  }
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

Result<Version> parse_version(std::string_view text, VersionForm form) {
  Version version;
  // Build metadata is cut off first, so a '-' inside it never starts a pre-release; a '-' within
  // the pre-release stays, as in 1.0.0-alpha-1.
  if (const auto plus = text.find('+'); plus != text.npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!identifiers_ok(version.build)) return Error{"invalid build metadata"};
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != text.npos) {
    const auto pre_release = text.substr(dash + 1);
    if (!identifiers_ok(pre_release)) return Error{"invalid pre-release"};
    for (auto part : split_dots(pre_release)) version.pre_release.emplace_back(part);
    text = text.substr(0, dash);
  }
  const auto parts = split_dots(text);
  if (form == VersionForm::semantic && parts.size() < 3) return Error{"unexpected end of input while parsing version"};
  if (form == VersionForm::semantic && parts.size() > 3) return Error{"invalid version number"};
  for (auto part : parts) {
    std::uint64_t number = 0;
    if (!read_number(part, form, number)) return Error{"invalid version number"};
    version.numbers.push_back(number);
  }
  return version;
}

int compare_versions(const Version& a, const Version& b) {
  const std::size_t count = std::max(a.numbers.size(), b.numbers.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Missing numbers count as zero, so 1.2 equals 1.2.0.
    const std::uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
    const std::uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  // A release ranks above any pre-release with the same numbers, and when one list of identifiers
  // is a prefix of the other, the shorter ranks lower.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const int order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0) return order;
  }
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace ludora
