#include "platform/linux/gtk/page_view.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/log.h"
#include "page_scripts.h"
#include "platform/linux/gtk/page_view_batch.h"
#include "platform/linux/gtk/page_view_scripts.h"
#include "platform/linux/gtk/rendering_mode.h"
#include "platform/linux/gtk/uri_scheme.h"
#include "platform/opener.h"

namespace ludora::platform::gtk {

namespace {

constexpr std::string_view log_target = "app_lib::desktop";

const char* death_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "崩溃";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "超出内存限制";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "被终止";
  }
  return "原因不明";
}

// No view shows the web view's own context menu (Back, Forward, Stop, Reload): the interface
// suppresses it in its pages, and a page without script (the splash page) cannot.
gboolean refuse_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

}  // namespace

struct PageView::Posted {
  std::string document;
  Owned<JSCValue> message;
};

std::optional<PageView::Posted> PageView::unwrap(JSCValue* value) {
  if (!jsc_value_is_object(value)) return std::nullopt;
  Owned<JSCValue> document(jsc_value_object_get_property(value, "document"));
  if (!jsc_value_is_string(document.get())) return std::nullopt;
  GText name(jsc_value_to_string(document.get()));
  Posted posted{text_of(name), Owned<JSCValue>(jsc_value_object_get_property(value, "message"))};
  if (!is_document_name(posted.document)) return std::nullopt;
  return posted;
}

PageView::PageView(const PageViewSetup& setup, PageViewEvents events)
    : own_origin_(setup.own_origin), events_(std::move(events)) {
  Owned<WebKitUserContentManager> content = own_page_content(setup);
  g_signal_connect(content.get(), (std::string("script-message-with-reply-received::") + call_handler).c_str(),
                   G_CALLBACK(on_message), this);
  g_signal_connect(content.get(), (std::string("script-message-with-reply-received::") + chrome_handler).c_str(),
                   G_CALLBACK(on_chrome_message), this);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "user-content-manager",
                                       content.get(), "is-controlled-by-automation", setup.automated ? TRUE : FALSE,
                                       nullptr));
  batch_ = std::make_shared<ScriptBatch>(view_);
  replies_ = std::make_shared<PageReplies>(batch_);

  // The view's settings.
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  const std::string own_pattern = setup.own_origin + "/*";
  const char* own_pages[] = {own_pattern.c_str(), nullptr};
  apply_rendering_mode(view_, content.get(), own_pages);
  // Scripts write the clipboard on the user's press only, and read it only from the user's paste.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  if (setup.automated) {
    // The pages' console, for the driving tests to read: on the program's standard error.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(refuse_context_menu), nullptr);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // A driver ends its session by closing the views it drives.
  if (setup.automated) g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
}

PageView::~PageView() = default;

std::string PageView::origin() const { return view_ != nullptr ? origin_of(webkit_web_view_get_uri(view_)) : "null"; }

void PageView::set_background(const GdkRGBA& colour) { webkit_web_view_set_background_color(view_, &colour); }

void PageView::load(const std::string& url) {
  address_ = url;
  webkit_web_view_load_uri(view_, url.c_str());
}

void PageView::call(PageCall call, std::string document, EvalDone done) {
  batch_->add(std::move(call), std::move(document), std::move(done));
}

void PageView::evaluate(const std::string& script, const std::string& document, EvalDone done) {
  batch_->evaluate(script, document, std::move(done));
}

void PageView::forget() {
  view_ = nullptr;
  stopped_dialog_.close();
  batch_->drop();
}

gboolean PageView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer data) {
  auto* self = static_cast<PageView*>(data);
  auto posted = unwrap(value);
  GText json(posted ? jsc_value_to_json(posted->message.get(), 0) : nullptr);
  // A call made while the page is being replaced cannot be told apart from the next document's.
  std::string origin = self->navigating_ ? "null" : self->origin();
  self->events_.on_call(std::move(origin), posted ? posted->document : std::string(), text_of(json, "null"),
                        self->replies_->await(reply, jsc_value_get_context(value)));
  return TRUE;
}

gboolean PageView::on_chrome_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer data) {
  auto* self = static_cast<PageView*>(data);
  auto posted = unwrap(value);
  if (posted && jsc_value_is_object(posted->message.get()) && !self->navigating_ && self->own()) {
    Owned<JSCValue> op(jsc_value_object_get_property(posted->message.get(), "op"));
    GText op_text(jsc_value_is_string(op.get()) ? jsc_value_to_string(op.get()) : nullptr);
    if (op_text && std::strcmp(op_text.get(), "drag") == 0) self->events_.on_drag();
  }
  Owned<JSCValue> answer(jsc_value_new_null(jsc_value_get_context(value)));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  auto* self = static_cast<PageView*>(data);
  // Pages never open windows of their own; the page script hands such links to the opener.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // The window never leaves the own origin. A link the user followed to the web opens in the
  // default browser; any other way out is refused.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (origin_of(uri) == self->own_origin_) return FALSE;
  webkit_policy_decision_ignore(decision);
  const std::string address = uri != nullptr ? uri : "";
  const bool web = address.starts_with("http://") || address.starts_with("https://");
  if (web && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(action)) {
    if (auto opened = open_url(address); !opened) std::fprintf(stderr, "open %s: %s\n", uri, opened.error().c_str());
  }
  return TRUE;
}

void PageView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  self->navigating_ = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
  // A document loaded behind a hidden window starts out believing it is shown.
  if (event == WEBKIT_LOAD_FINISHED && !self->window_shown_) self->tell_window_shown();
}

void PageView::set_window_shown(bool shown) {
  if (shown == window_shown_) return;
  window_shown_ = shown;
  tell_window_shown();
}

void PageView::tell_window_shown() {
  if (view_ == nullptr) return;
  std::string script(page_scripts::window_shown);
  script += window_shown_ ? "(false)" : "(true)";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean PageView::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
  webkit_permission_request_deny(request);
  return TRUE;
}

void PageView::on_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (self->events_.on_close) self->events_.on_close();
}

void PageView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  static_cast<PageView*>(data)->page_died(reason);
}

void PageView::page_died(WebKitWebProcessTerminationReason reason) {
  if (view_ == nullptr) return;
  // What belonged to the dead document ends now: the calls queued or on their way to it fail
  // (a channel of it is gone from its next message on) and every answer it awaited ends; none
  // reaches the document that replaces it, which names itself anew.
  navigating_ = false;
  batch_->page_died();
  replies_->page_died();
  const auto now = std::chrono::steady_clock::now();
  while (!deaths_.empty() && now - deaths_.front() > death_window) deaths_.pop_front();
  deaths_.push_back(now);
  const bool ask = deaths_.size() >= deaths_before_asking;
  const char* address = webkit_web_view_get_uri(view_);
  log::error(log_target, std::string("页面进程已结束（") + death_text(reason) +
                             "）: " + (address ? address : address_) +
                             (ask ? "，接连结束，询问是否重新加载" : "，重新加载页面"));
  if (!ask) {
    load_again();
    return;
  }
  GtkWidget* top = gtk_widget_get_toplevel(widget());
  stopped_dialog_.ask(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, [this](bool reload) {
    if (view_ == nullptr) return;
    if (reload) {
      load_again();
    } else if (events_.on_quit) {
      events_.on_quit();
    }
  });
}

// Where the page was: the route the interface had reached lives in the address, its theme and
// the member's token in its stores, so the page comes back as it was left.
void PageView::load_again() {
  const char* current = webkit_web_view_get_uri(view_);
  const std::string address = current != nullptr && origin_of(current) == own_origin_ ? current : address_;
  webkit_web_view_load_uri(view_, address.c_str());
}

}  // namespace ludora::platform::gtk
