#pragma once
// get_user_ip: the client's public address with its region and city, from the outside
// geolocation service, and the operating system, as a status envelope.
#include <string>

#include "common/runtime.h"
#include "service/api_request.h"

namespace ludora::service {

// The lookup answers a small record; a longer answer is not read.
inline constexpr std::size_t geolocation_answer_limit = std::size_t{64} << 10;

// GEO_URL of the build, with the same time limits as the member service.
Endpoint geolocation_service();

// endpoint.base_url is the lookup's full URL. Never fails: every outcome is an envelope
// ({"data":…,"msg":…,"status":200|411|500}).
Task<std::string> get_user_ip(Endpoint endpoint);
inline Task<std::string> get_user_ip() { return get_user_ip(geolocation_service()); }

// The envelope for a lookup answer's body (status 200 or 411).
std::string geolocation_answer(std::string_view body, const std::string& os);

}  // namespace ludora::service
