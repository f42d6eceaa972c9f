#pragma once
// The custom scheme that serves the app's own pages, and the pieces of an address the shell reads.
#include <webkit2/webkit2.h>

#include <string>

#include "platform/desktop.h"

namespace ludora::platform::gtk {

// The origin of an address: its scheme (lower case) and authority; "null" without them.
std::string origin_of(const char* uri);

// The request path as it stands in the address (still percent-encoded), without query or fragment.
std::string raw_path(const char* uri);

// Answers the scheme's requests from the assets; only the own host is served.
class PageScheme {
 public:
  PageScheme(std::string scheme, std::string own_origin, AssetSource assets);
  // Registers on the context; this object must outlive it.
  void register_on(WebKitWebContext* context);
  const std::string& own_origin() const { return own_origin_; }

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);

  std::string scheme_;
  std::string own_origin_;
  AssetSource assets_;
};

}  // namespace ludora::platform::gtk
