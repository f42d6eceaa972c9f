#include "common/http_transfer.h"

#include <algorithm>
#include <cstdlib>

#include "common/http_errors.h"
#include "common/http_grammar.h"

namespace ludora::http::detail {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Visible bytes, blanks and tabs, and bytes above 0x7f; no other control character.
bool is_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7f);
  });
}

std::string env(const char* lower, const char* upper) {
  if (const char* v = std::getenv(lower); v != nullptr && *v != '\0') return v;
  if (const char* v = std::getenv(upper); v != nullptr && *v != '\0') return v;
  return {};
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

// libcurl's own receive buffer for streamed bodies: large reads, few wake-ups.
constexpr long stream_receive_buffer = 512L * 1024;
// What is gathered while the reader is busy, before the transfer is held back.
constexpr std::size_t stream_buffer_limit = 1 << 20;

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  t.last_activity = Clock::now();
  if (t.head_complete) return length;  // trailers
  std::string_view line(data, length);
  if (starts_with_nocase(line, "HTTP/")) {
    t.line_status = 0;
    t.line_content_type.clear();
    t.line_content_length.reset();
    t.line_location = false;
    auto space = line.find(' ');
    if (space != std::string_view::npos)
      t.line_status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    return length;
  }
  if (trim(line).empty()) {
    if (t.line_status >= 100 && t.line_status < 200) return length;                     // interim answer
    if (t.line_status >= 300 && t.line_status < 400 && t.line_location) return length;  // followed
    t.head_complete = true;
    t.head = Head{t.line_status, t.line_content_type, t.line_content_length};
    t.events->head_arrived(t);
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  auto name = trim(line.substr(0, colon));
  auto value = trim(line.substr(colon + 1));
  if (iequals(name, "content-type")) {
    t.line_content_type = std::string(value);
  } else if (iequals(name, "content-length")) {
    std::uint64_t n = 0;
    bool digits = !value.empty();
    for (char c : value) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digits) t.line_content_length = n;
  } else if (iequals(name, "location")) {
    t.line_location = true;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  t.last_activity = Clock::now();
  if (!t.streaming) {
    if (t.request.body_limit > 0 && t.body.size() + length > t.request.body_limit) {
      t.over_limit = true;
      return 0;  // libcurl ends the transfer with a write error
    }
    t.body.append(data, length);
    return length;
  }
  if (!t.head_complete) {
    // No head was recognised (an unusual answer): what arrived is the head.
    t.head_complete = true;
    t.head = Head{t.line_status, t.line_content_type, t.line_content_length};
  }
  t.events->head_arrived(t);
  if (t.events->hand_over(t, data, length)) return length;
  // What arrives while the reader is busy is gathered into one chunk, up to a bound, and only
  // then is the transfer held back.
  if (!t.buffered.empty() && t.buffered.size() + length > stream_buffer_limit) {
    t.consumer_paused = true;
    return CURL_WRITEFUNC_PAUSE;  // libcurl keeps this data and offers it again on resume
  }
  // Reserved at its first use; the memory then circulates between reader and transfer.
  if (t.buffered.capacity() < stream_buffer_limit) t.buffered.reserve(stream_buffer_limit);
  t.buffered.append(data, length);
  return length;
}

}  // namespace

Transfer::~Transfer() {
  if (easy != nullptr) curl_easy_cleanup(easy);
  if (header_list != nullptr) curl_slist_free_all(header_list);
}

Result<void> validate(const Request& request) {
  if (!starts_with_nocase(request.url, "http://") && !starts_with_nocase(request.url, "https://")) {
    return building_error();
  }
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name) || !is_header_value(value)) return building_error();
  }
  return {};
}

bool configure(Transfer& t) {
  const Request& r = t.request;
  t.easy = curl_easy_init();
  if (t.easy == nullptr) return false;
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
  // Every exchange has a connection of its own.
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (t.streaming) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, stream_receive_buffer);

  // libcurl reads only the lower-case http_proxy (upper case is a CGI hazard for it); both letter
  // cases count here, so the proxy is chosen from the environment explicitly.
  const bool secure = starts_with_nocase(r.url, "https:");
  std::string proxy = secure ? env("https_proxy", "HTTPS_PROXY") : env("http_proxy", "HTTP_PROXY");
  if (proxy.empty()) proxy = env("all_proxy", "ALL_PROXY");
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());  // empty: no proxy
  if (std::string no_proxy = env("no_proxy", "NO_PROXY"); !no_proxy.empty()) {
    curl_easy_setopt(e, CURLOPT_NOPROXY, no_proxy.c_str());
  }

  if (r.connect_timeout.count() > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout.count()));
  if (r.total_timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.total_timeout.count()));

  bool has_accept = false;
  bool has_content_type = false;
  for (const auto& [name, value] : r.headers) {
    has_accept = has_accept || iequals(name, "accept");
    has_content_type = has_content_type || iequals(name, "content-type");
    // "Name;" is libcurl's way to send a header with an empty value ("Name:" would remove it).
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.header_list = curl_slist_append(t.header_list, line.c_str());
  }
  if (!has_accept) t.header_list = curl_slist_append(t.header_list, "Accept: */*");
  t.header_list = curl_slist_append(t.header_list, "Expect:");

  if (r.method == "POST") {
    if (!has_content_type) t.header_list = curl_slist_append(t.header_list, "Content-Type:");  // no form default
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    static const std::string empty;
    const std::string& body = r.body ? *r.body : empty;
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);

  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  return true;
}

}  // namespace ludora::http::detail
