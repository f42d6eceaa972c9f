/*
 * Serves the app's pages over a custom WebKit scheme. Each request's address is split by origin_of
 * and raw_path. Only a request whose origin equals the own origin is looked up in the asset
 * source. A missing source or asset ends the request with a not-found error. A found asset's body
 * becomes the response stream, sent with status 200 and its content type.
 */
#include "platform/linux/gtk/uri_scheme.h"

#include <libsoup/soup.h>

#include "platform/linux/gtk/glib_handles.h"

namespace ludora::platform::gtk {

std::string origin_of(const char* uri) {
  if (uri == nullptr) return "null";
  std::string text(uri);
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return "null";
  const auto host_end = text.find_first_of("/?#", scheme_end + 3);
  std::string origin = text.substr(0, host_end);
  for (std::size_t i = 0; i < scheme_end; ++i) origin[i] = static_cast<char>(g_ascii_tolower(origin[i]));
  return origin;
}

std::string raw_path(const char* uri) {
  std::string text(uri != nullptr ? uri : "");
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return "/";
  const auto path_start = text.find('/', scheme_end + 3);
  if (path_start == std::string::npos) return "/";
  const auto path_end = text.find_first_of("?#", path_start);
  return text.substr(path_start, path_end == std::string::npos ? std::string::npos : path_end - path_start);
}

PageScheme::PageScheme(std::string scheme, std::string own_origin, AssetSource assets)
    : scheme_(std::move(scheme)), own_origin_(std::move(own_origin)), assets_(std::move(assets)) {}

void PageScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, scheme_.c_str(), &PageScheme::on_request, this, nullptr);
}

void PageScheme::on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<PageScheme*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<Asset> asset;
  if (origin_of(uri) == self->own_origin_ && self->assets_) asset = self->assets_(raw_path(uri));
  if (!asset) {
    Owned<GError, &g_error_free> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The body moves to the heap and the GBytes frees it on its last unref, so the stream reads it
  // without a copy.
  auto* body = new std::string(std::move(asset->body));
  Owned<GBytes, &g_bytes_unref> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  Owned<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  Owned<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), asset->content_type.c_str());
  // A headers object of its own hides the content type from fetch() unless it is in there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace ludora::platform::gtk
