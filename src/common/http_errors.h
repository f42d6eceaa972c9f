#pragma once
// The mapping of libcurl's outcomes to the client's error kinds and texts (see http_client.h).
#include <curl/curl.h>

#include <string>

#include "common/result.h"

namespace ludora::http::detail {

struct Transfer;

Error building_error();
Error body_error(const std::string& detail);
// Connecting or sending failed; no answer arrived.
Error not_sent(const Transfer& t);
// libcurl ended t with code.
Error describe(const Transfer& t, CURLcode code);
// No byte arrived within t's stall limit.
Error stalled(const Transfer& t);
// What a transfer still open when its context shut down tells a reader that comes later.
Error ended_with_context(const Transfer& t);

}  // namespace ludora::http::detail
