#pragma once
// The web view of one window: the page scripts and message handlers of the own pages, the replies
// that settle a page's promise, script evaluated into the page, and what its page may open.
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/desktop.h"

namespace ludora::platform::gtk {

struct PageViewSetup {
  WebKitWebContext* context = nullptr;
  WebKitUserContentFilter* frame_filter = nullptr;
  std::string own_origin;         // of the app's pages, "ludora://localhost"
  std::string own_origin_script;  // injected into the top frame of own pages
  bool automated = false;         // the view may be driven by a WebDriver session
};

struct PageViewEvents {
  // origin is that of the calling document, "null" while a navigation is under way; document
  // names the calling document.
  std::function<void(std::string origin, std::string document, std::string body, Reply reply)> on_call;
  std::function<void()> on_drag;   // the page asks to move the window by its held button
  std::function<void()> on_close;  // a driver closes the view
};

class PageView {
 public:
  PageView(const PageViewSetup& setup, PageViewEvents events);
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // The view's widget; its container owns it.
  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  std::string origin() const;
  bool own() const { return origin() == own_origin_; }
  void set_background(const GdkRGBA& colour);
  void load(const std::string& url);
  // Main thread; done (if any) gets the value's JSON text, "undefined" when it has none. With a
  // document, the script runs only while the page still holds that document (else its value is false).
  void evaluate(const std::string& script, const std::string& document, EvalDone done);
  // The view is gone with its window.
  void forget() { view_ = nullptr; }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_chrome_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  // The calling document and its message, as the relay posts them; nothing when malformed.
  struct Posted;
  static std::optional<Posted> unwrap(JSCValue* value);

  std::string own_origin_;
  PageViewEvents events_;
  WebKitWebView* view_ = nullptr;
  bool navigating_ = false;
};

}  // namespace ludora::platform::gtk
