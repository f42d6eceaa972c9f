#pragma once
// What is put into the app's own pages: the page side of the bridge and its relay, the window
// chrome and the caller's own script, the style of a dark window, and the message handlers the
// relay posts to.
#include <webkit2/webkit2.h>

#include "platform/linux/gtk/glib_handles.h"

namespace ludora::platform::gtk {

struct PageViewSetup;

// The names of the message handlers: calls of the page's scripts, and the window chrome's.
inline constexpr const char* call_handler = "ludora";
inline constexpr const char* chrome_handler = "ludoraWindow";

// A content manager that puts all of it into the top frame of the own pages, with the handlers
// registered; the caller connects their signals.
Owned<WebKitUserContentManager> own_page_content(const PageViewSetup& setup);

}  // namespace ludora::platform::gtk
