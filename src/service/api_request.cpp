/*
 * Builds one HTTP request to the member service from an optional method, path, body and headers,
 * and turns the answer into text. api_request takes the URL prefix, both timeouts and the body
 * limit from the endpoint, and picks POST or GET through selects_post. It copies the caller's
 * headers, and for a POST writes the body with write_body. send then awaits the fetch and decodes
 * the body by its declared charset, or hands back the failure text.
 */
#include "service/api_request.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "build_settings.h"
#include "common/http_client.h"
#include "common/http_grammar.h"
#include "common/json_writer.h"
#include "common/text_decoding.h"

namespace ludora::service {

namespace {

// A failed fetch gives its error as the task's result in place of a body, so callers always
// receive text.
Task<std::string> send(http::Request request) {
  auto answer = co_await http::fetch(std::move(request));
  if (!answer) co_return answer.error();
  co_return text::decode_body(answer.value().body, answer.value().head.content_type);
}

}  // namespace

Endpoint Endpoint::member_service() { return Endpoint{build::BACKEND_BASE_URL}; }

bool selects_post(std::string_view method) {
  // Uses root-locale full case mapping, so "post" and "Post" both select POST; the comparison
  // afterwards is exact, so " POST" with a blank does not.
  auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(method.data(), static_cast<int32_t>(method.size())));
  text.toUpper(icu::Locale::getRoot());
  std::string upper;
  text.toUTF8String(upper);
  return upper == "POST";
}

std::string write_body(const FormMap& body) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : body) {
    if (!first) out += ',';
    first = false;
    json::append_string(out, name);
    out += ':';
    json::append_string(out, value);
  }
  out += '}';
  return out;
}

Task<std::string> api_request(std::optional<std::string> method, std::string path, std::optional<FormMap> body,
                              std::optional<HeaderMap> headers, Endpoint endpoint) {
  http::Request request;
  request.url = endpoint.base_url + path;
  request.connect_timeout = endpoint.connect_timeout;
  request.total_timeout = endpoint.total_timeout;
  request.body_limit = member_answer_limit;
  const bool post = selects_post(method.value_or("GET"));
  request.method = post ? "POST" : "GET";
  bool has_content_type = false;
  if (headers) {
    for (auto& [name, value] : *headers) {
      // Header names compare without regard to case, so a caller's "content-type" in any spelling
      // stops the default JSON Content-Type below from being added a second time.
      has_content_type = has_content_type || http::iequals(name, "content-type");
      request.headers.emplace_back(name, value);
    }
  }
  if (post) {
    request.body = write_body(body.value_or(FormMap{}));
    if (!has_content_type) request.headers.emplace_back("Content-Type", "application/json");
  }
  return send(std::move(request));
}

}  // namespace ludora::service
