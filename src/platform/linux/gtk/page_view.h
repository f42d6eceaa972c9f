#pragma once
// The web view of one window and the life of its page: what the page may load and open, the
// messages its document posts, script evaluated into it, and a web process that dies under it.
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/desktop.h"
#include "platform/linux/gtk/glib_handles.h"
#include "platform/linux/gtk/page_stopped_dialog.h"

namespace ludora::platform::gtk {

struct PageViewSetup {
  WebKitWebContext* context = nullptr;
  WebKitUserContentFilter* frame_filter = nullptr;
  std::string own_origin;         // of the app's pages, "ludora://localhost"
  std::string own_origin_script;  // injected into the top frame of own pages
  bool automated = false;         // the view may be driven by a WebDriver session
  bool dark = false;              // the window takes the dark theme
};

struct PageViewEvents {
  // origin is that of the calling document, "null" while a navigation is under way; document
  // names the calling document.
  std::function<void(std::string origin, std::string document, std::string body, Reply reply)> on_call;
  std::function<void()> on_drag;   // the page asks to move the window by its held button
  std::function<void()> on_close;  // a driver closes the view
  std::function<void()> on_quit;   // the member chose to end the program after the page kept stopping
};

class ScriptBatch;
class PageReplies;

class PageView {
 public:
  PageView(const PageViewSetup& setup, PageViewEvents events);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // The view's widget; its container owns it.
  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  std::string origin() const;
  bool own() const { return origin() == own_origin_; }
  void set_background(const GdkRGBA& colour);
  void load(const std::string& url);
  // Main thread; the call as Desktop::call makes it: queued, and made with the other calls of
  // this turn of the main loop as one script.
  void call(PageCall call, std::string document, EvalDone done);
  // Main thread; the expression as Desktop::evaluate evaluates it: after the queued calls, alone.
  void evaluate(const std::string& script, const std::string& document, EvalDone done);
  // Main thread; whether any of the window shows on the screen (not minimised, unmapped or
  // wholly covered). The page is told: a hidden one carries data-window-hidden on its root
  // element, and each change fires "windowshownchange" at its document, so that its loops rest.
  void set_window_shown(bool shown);
  // The view is gone with its window; scripts still queued fail.
  void forget();

  // A page whose web process died this often within this time is not loaded again unasked.
  static constexpr int deaths_before_asking = 3;
  static constexpr std::chrono::seconds death_window{60};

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
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  // The calling document and its message, as the relay posts them; nothing when malformed.
  struct Posted;
  static std::optional<Posted> unwrap(JSCValue* value);
  // What belonged to the document that died goes; the page loads again where it was, or, when
  // it keeps dying, the member is asked.
  void page_died(WebKitWebProcessTerminationReason reason);
  void load_again();
  void tell_window_shown();

  std::string own_origin_;
  PageViewEvents events_;
  WebKitWebView* view_ = nullptr;
  std::string address_;  // the last address loaded, for a page that died before it had one
  bool navigating_ = false;
  bool window_shown_ = true;
  std::shared_ptr<ScriptBatch> batch_;                        // answers to the page wait for it
  std::shared_ptr<PageReplies> replies_;                      // the answers the page waits for
  std::deque<std::chrono::steady_clock::time_point> deaths_;  // of the web process, within the window
  PageStoppedDialog stopped_dialog_;
};

}  // namespace ludora::platform::gtk
