#include "platform/linux/gtk/page_view_scripts.h"

#include <string>

#include "page_scripts.h"
#include "platform/linux/gtk/page_view.h"

namespace ludora::platform::gtk {

namespace {

// The world of our own in which the message handlers live. Only the relay runs in it, and only
// in the top frame of own pages: no other document, frame or page script can post.
constexpr const char* bridge_world = "ludora-bridge";

// A window of the dark theme shows its pages in the dark colour scheme.
constexpr const char* dark_style = ":root { color-scheme: dark; }";

}  // namespace

Owned<WebKitUserContentManager> own_page_content(const PageViewSetup& setup) {
  Owned<WebKitUserContentManager> content(webkit_user_content_manager_new());
  if (setup.frame_filter != nullptr) webkit_user_content_manager_add_filter(content.get(), setup.frame_filter);
  const std::string own_pattern = setup.own_origin + "/*";
  const char* own_pages[] = {own_pattern.c_str(), nullptr};
  std::string script(page_scripts::page_side);
  script += setup.own_origin_script;
  script += page_scripts::window_chrome;
  Owned<WebKitUserScript, &webkit_user_script_unref> page_side(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr));
  webkit_user_content_manager_add_script(content.get(), page_side.get());
  const std::string relay_script(page_scripts::bridge_relay);
  Owned<WebKitUserScript, &webkit_user_script_unref> relay(
      webkit_user_script_new_for_world(relay_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, own_pages, nullptr));
  webkit_user_content_manager_add_script(content.get(), relay.get());
  if (setup.dark) {
    Owned<WebKitUserStyleSheet, &webkit_user_style_sheet_unref> style(webkit_user_style_sheet_new(
        dark_style, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, own_pages, nullptr));
    webkit_user_content_manager_add_style_sheet(content.get(), style.get());
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), call_handler, bridge_world);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), chrome_handler, bridge_world);
  return content;
}

}  // namespace ludora::platform::gtk
