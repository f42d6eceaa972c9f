#pragma once
// The few pieces of HTTP's grammar that header names and media types share.
#include <algorithm>
#include <string_view>

namespace ludora::http {

// Header names and media-type words compare without regard to ASCII letter case.
inline bool iequals(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

// A token: one or more of the letters, digits and !#$%&'*+-.^_`|~ (header names, media types).
inline bool is_token(std::string_view text) {
  constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
           extra.find(ch) != std::string_view::npos;
  });
}

}  // namespace ludora::http
