#include "service/form_map.h"

#include <nlohmann/json.hpp>

#include "common/json_depth.h"
#include "common/json_writer.h"

namespace ludora::service {

namespace {

constexpr int kMaxDepth = 127;

std::string to_text(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::string: return value.get<std::string>();
    case Type::boolean: return value.get<bool>() ? "true" : "false";
    case Type::null: return "";
    case Type::number_integer: return std::to_string(value.get<std::int64_t>());
    case Type::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case Type::number_float: return json::format_double(value.get<double>());
    default: return json::write_sorted(value);
  }
}

}  // namespace

FormMap json_to_form_map(std::string_view data) {
  // The reader would skip a byte-order mark; JSON text has none, and it is no white space.
  if (data.starts_with("\xEF\xBB\xBF")) return {};
  if (!json_depth_within(data, kMaxDepth)) return {};
  // The reader keeps the later of two members with one name, and refuses trailing text.
  auto parsed = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return {};
  FormMap map;
  for (const auto& [name, value] : parsed.items()) map[name] = to_text(value);
  return map;
}

}  // namespace ludora::service
