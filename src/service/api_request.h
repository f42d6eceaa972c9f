#pragma once
// The one way the member commands reach the member service: a request to the configured
// service, answered with the response body as text (or the description of a failure).
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "common/runtime.h"
#include "service/form_map.h"

namespace ludora::service {

using HeaderMap = std::map<std::string, std::string>;

// The most answer bytes a member-service request takes: generous for the largest lists.
inline constexpr std::size_t member_answer_limit = std::size_t{32} << 20;

// Where a request goes and how long it may take.
struct Endpoint {
  std::string base_url;  // scheme, host and port, no trailing slash
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};

  static Endpoint member_service();  // BACKEND_BASE_URL of the build
};

// The body as text whatever the HTTP status, decoded by its declared charset; a transport failure
// gives the HTTP client's failure text instead (also for an answer past member_answer_limit). A method that upper-cases
// to "POST" posts body as a JSON object of string values; anything else is a GET without a body.
Task<std::string> api_request(std::optional<std::string> method, std::string path, std::optional<FormMap> body,
                              std::optional<HeaderMap> headers, Endpoint endpoint);

inline Task<std::string> api_request(std::optional<std::string> method, std::string path, std::optional<FormMap> body,
                                     std::optional<HeaderMap> headers) {
  return api_request(std::move(method), std::move(path), std::move(body), std::move(headers),
                     Endpoint::member_service());
}

// The JSON text of a body map: {"name":"value",...}, every value a string.
std::string write_body(const FormMap& body);

// True when method, upper-cased with full Unicode case mapping, is exactly "POST".
bool selects_post(std::string_view method);

}  // namespace ludora::service
