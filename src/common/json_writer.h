#pragma once
// The one JSON writer for texts the native side builds: compact, members of every object in
// ascending byte order of their names, doubles in their shortest round-trip form.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ludora::json {

// Shortest decimal text that reads back as the same double; always shows a fraction or an
// exponent (3.0, 12.5, 0.00001, 1e21, 1.5e-7, -0.0); null for infinity and NaN.
std::string format_double(double value);

// A JSON string literal: quotes, reverse solidus and control characters escaped, the rest as UTF-8
// (malformed UTF-8 sequences become U+FFFD).
void append_string(std::string& out, std::string_view text);

// value as compact JSON with sorted members.
std::string write_sorted(const nlohmann::json& value);
void append_sorted(std::string& out, const nlohmann::json& value);

}  // namespace ludora::json
