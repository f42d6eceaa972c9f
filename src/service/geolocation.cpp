/*
 * Asks the geolocation lookup for the client's public address and wraps every outcome in a sorted
 * JSON envelope of data, msg and status. get_user_ip reads the OS text first and builds a request
 * capped at geolocation_answer_limit. look_up maps a transport failure to 500, or to 411 when the
 * body broke off. geolocation_answer parses the body through read_ip, which demands four string
 * members, each named once. It gives 200 only when the status member is exactly "success"; every
 * other answer gives 411.
 */
#include "service/geolocation.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

#include "build_settings.h"
#include "common/http_client.h"
#include "common/json_writer.h"
#include "platform/os_info.h"

namespace ludora::service {

namespace {

constexpr std::array<std::string_view, 4> kMembers = {"status", "regionName", "city", "query"};

// The envelope's members are written in sorted order; data defaults to JSON null, which both
// failure envelopes rely on.
std::string envelope(int status, const char* msg, nlohmann::json data = nullptr) {
  return json::write_sorted({{"data", std::move(data)}, {"msg", msg}, {"status", status}});
}

std::string unreachable() { return envelope(500, "网络请求失败"); }
std::string unreadable() { return envelope(411, "无法获取位置信息"); }

struct Ip {
  std::string status, region_name, city, query;
};

// The four members, each a string and named once; other members are ignored.
std::optional<Ip> read_ip(std::string_view body) {
  bool repeated = false;
  std::array<int, kMembers.size()> seen{};
  // Counts only keys of the top-level object, so a nested "city" is not a repeat. The check is
  // needed because the parsed object keeps just one value for a repeated name, and that alone
  // would hide the duplicate.
  auto note_keys = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1) {
      for (std::size_t i = 0; i < kMembers.size(); ++i) {
        if (parsed == kMembers[i] && ++seen[i] > 1) repeated = true;
      }
    }
    return true;
  };
  auto value = nlohmann::json::parse(body, note_keys, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object() || repeated) return std::nullopt;
  std::array<std::string, kMembers.size()> texts;
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    auto it = value.find(kMembers[i]);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    texts[i] = it->get<std::string>();
  }
  return Ip{texts[0], texts[1], texts[2], texts[3]};
}

Task<std::string> look_up(http::Request request, std::string os) {
  auto answer = co_await http::fetch(std::move(request));
  if (!answer) {
    // A body that broke off was received in part: that answer cannot be read. Everything else
    // (refused, unreachable, timed out before an answer) means the service was not reached.
    co_return answer.failure().kind == ErrorKind::body ? unreadable() : unreachable();
  }
  co_return geolocation_answer(answer.value().body, os);
}

}  // namespace

Endpoint geolocation_service() { return Endpoint{build::GEO_URL}; }

std::string geolocation_answer(std::string_view body, const std::string& os) {
  auto ip = read_ip(body);
  if (!ip || ip->status != "success") return unreadable();
  return envelope(200, "获取成功", {{"ip", ip->query + "(" + ip->region_name + "-" + ip->city + ")"}, {"os", os}});
}

Task<std::string> get_user_ip(Endpoint endpoint) {
  std::string os = platform::os_text();
  http::Request request;
  request.url = endpoint.base_url;
  request.connect_timeout = endpoint.connect_timeout;
  request.total_timeout = endpoint.total_timeout;
  request.body_limit = geolocation_answer_limit;
  return look_up(std::move(request), std::move(os));
}

}  // namespace ludora::service
