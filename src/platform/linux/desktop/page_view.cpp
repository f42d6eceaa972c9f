#include "platform/linux/desktop/page_view.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "platform/linux/desktop/glib_handles.h"
#include "platform/linux/desktop/main_queue.h"
#include "platform/linux/desktop/uri_scheme.h"

namespace ludora::platform::gtk {

namespace {

// Page script of the window chrome: a press on a "draggable" region (not inside a
// "non-draggable" control) asks the shell to move the window. The shell moves it only while
// the real button press it saw is still held.
constexpr const char* chrome_script = R"JS(
(function () {
  if (window.__ludoraChrome) return;
  window.__ludoraChrome = true;
  window.addEventListener("mousedown", function (event) {
    if (event.button !== 0) return;
    for (var node = event.target; node && node.nodeType === 1; node = node.parentElement) {
      var classes = node.classList;
      if (classes.contains("non-draggable")) return;
      if (classes.contains("draggable")) {
        window.webkit.messageHandlers.ludoraWindow.postMessage({ op: "drag" });
        return;
      }
    }
  }, true);
})();
)JS";

using ReplyHandle = Owned<WebKitScriptMessageReply, &webkit_script_message_reply_unref>;

// Settles one page promise exactly once, on the main thread; an answer never given settles
// with an error.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (settled_.exchange(true)) return;
    MainQueue::instance().post([reply = reply_.release(), context = context_.release()]() {
      ReplyHandle owned_reply(reply);
      Owned<JSCContext> owned_context(context);
      webkit_script_message_reply_return_error_message(reply, "no answer");
    });
  }
  void settle(std::string json) {
    if (settled_.exchange(true)) return;
    // The queue holds copyable work: the handles travel bare and are owned again on arrival.
    MainQueue::instance().post([reply = reply_.release(), context = context_.release(), json = std::move(json)]() {
      ReplyHandle owned_reply(reply);
      Owned<JSCContext> owned_context(context);
      Owned<JSCValue> value(jsc_value_new_from_json(context, json.c_str()));
      if (!value) value.reset(jsc_value_new_null(context));
      webkit_script_message_reply_return_value(reply, value.get());
    });
  }

 private:
  std::atomic<bool> settled_{false};
  ReplyHandle reply_;
  Owned<JSCContext> context_;
};

}  // namespace

PageView::PageView(const PageViewSetup& setup, PageViewEvents events)
    : own_origin_(setup.own_origin), events_(std::move(events)) {
  Owned<WebKitUserContentManager> content(webkit_user_content_manager_new());
  if (setup.frame_filter != nullptr) webkit_user_content_manager_add_filter(content.get(), setup.frame_filter);
  // The page scripts go only into the top frame of the app's own pages.
  const std::string own_pattern = own_origin_ + "/*";
  const char* own_pages[] = {own_pattern.c_str(), nullptr};
  const std::string script = setup.own_origin_script + chrome_script;
  Owned<WebKitUserScript, &webkit_user_script_unref> user_script(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr));
  webkit_user_content_manager_add_script(content.get(), user_script.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "ludora", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "ludoraWindow", nullptr);
  g_signal_connect(content.get(), "script-message-with-reply-received::ludora", G_CALLBACK(on_message), this);
  g_signal_connect(content.get(), "script-message-with-reply-received::ludoraWindow",
                   G_CALLBACK(on_chrome_message), this);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "user-content-manager",
                                       content.get(), "is-controlled-by-automation", setup.automated ? TRUE : FALSE,
                                       nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // A driver ends its session by closing the views it drives.
  if (setup.automated) g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
}

std::string PageView::origin() const {
  return view_ != nullptr ? origin_of(webkit_web_view_get_uri(view_)) : "null";
}

void PageView::set_background(const GdkRGBA& colour) { webkit_web_view_set_background_color(view_, &colour); }

void PageView::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void PageView::evaluate(const std::string& script, EvalDone done) {
  if (view_ == nullptr) {
    if (done) done(Error{"window not found"});
    return;
  }
  if (!done) {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return;
  }
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<EvalDone> finish(static_cast<EvalDone*>(data));
        ErrorSlot error;
        Owned<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        if (!value) {
          (*finish)(Error{error.text("evaluation failed")});
          return;
        }
        GText json(jsc_value_is_undefined(value.get()) ? nullptr : jsc_value_to_json(value.get(), 0));
        (*finish)(text_of(json, "undefined"));
      },
      new EvalDone(std::move(done)));
}

gboolean PageView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer data) {
  auto* self = static_cast<PageView*>(data);
  GText json(jsc_value_to_json(value, 0));
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  self->events_.on_call(self->origin(), text_of(json, "null"),
                        [pending](std::string answer) { pending->settle(std::move(answer)); });
  return TRUE;
}

gboolean PageView::on_chrome_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer data) {
  auto* self = static_cast<PageView*>(data);
  Owned<JSCValue> op(jsc_value_object_get_property(value, "op"));
  GText op_text(jsc_value_is_string(op.get()) ? jsc_value_to_string(op.get()) : nullptr);
  if (self->own() && op_text && std::strcmp(op_text.get(), "drag") == 0) self->events_.on_drag();
  Owned<JSCValue> answer(jsc_value_new_null(jsc_value_get_context(value)));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  // Pages never open windows of their own; links to other origins go to the opener.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void PageView::on_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (self->events_.on_close) self->events_.on_close();
}

}  // namespace ludora::platform::gtk
