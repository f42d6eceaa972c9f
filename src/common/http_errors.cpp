#include "common/http_errors.h"

#include "common/http_transfer.h"

namespace ludora::http::detail {

namespace {

std::string sending_text(const Transfer& t) { return "error sending request for url (" + t.request.url + ")"; }
// A time limit that ran out before the answer says what a failed send says.
Error timed_out(const Transfer& t) { return {sending_text(t), ErrorKind::timeout}; }

}  // namespace

Error building_error() { return {"builder error", ErrorKind::building}; }
Error body_error(const std::string& detail) { return {"request or response body error: " + detail, ErrorKind::body}; }
Error not_sent(const Transfer& t) { return {sending_text(t), ErrorKind::sending}; }

// Once the head has arrived, every failure is the body's, its time limits included.
Error describe(const Transfer& t, CURLcode code) {
  if (code == CURLE_TOO_MANY_REDIRECTS) {
    return {"error following redirect for url (" + t.request.url + ")", ErrorKind::redirect};
  }
  if (code == CURLE_URL_MALFORMAT && t.line_status == 0) return building_error();
  if (t.over_limit) {
    return body_error("body larger than " + std::to_string(t.request.body_limit) + " bytes");
  }
  if (t.head_complete) return body_error(t.error_buffer[0] != '\0' ? t.error_buffer : curl_easy_strerror(code));
  return code == CURLE_OPERATION_TIMEDOUT ? timed_out(t) : not_sent(t);
}

Error stalled(const Transfer& t) { return t.head_complete ? body_error("operation timed out") : timed_out(t); }

Error ended_with_context(const Transfer& t) {
  return t.head_complete ? body_error(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK)) : not_sent(t);
}

}  // namespace ludora::http::detail
