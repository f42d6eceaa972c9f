#include "platform/linux/desktop/page_view.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/linux/desktop/glib_handles.h"
#include "platform/linux/desktop/main_queue.h"
#include "platform/linux/desktop/rendering_mode.h"
#include "platform/linux/desktop/uri_scheme.h"
#include "platform/opener.h"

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

// The world of our own in which the message handlers live. Only the relay below runs in it, and
// only in the top frame of own pages: no other document, frame or page script can post.
constexpr const char* bridge_world = "ludora-bridge";

// Main world of an own top document: the handlers the page's scripts post to, each call handed
// to the relay as text with the document's random name.
constexpr const char* page_side_script = R"JS(
(function () {
  if (window.__ludoraDocument) return;
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var name = Array.from(bytes, function (b) { return (b < 16 ? "0" : "") + b.toString(16); }).join("");
  Object.defineProperty(window, "__ludoraDocument", { value: name });
  var pending = new Map();
  var next = 1;
  var root = document;
  root.addEventListener("ludora:reply", function (event) {
    var reply = JSON.parse(event.detail);
    var call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.error !== undefined) call.reject(new Error(reply.error));
    else call.resolve(reply.value);
  });
  function handler(target) {
    return {
      postMessage: function (message) {
        return new Promise(function (resolve, reject) {
          var id = next++;
          pending.set(id, { resolve: resolve, reject: reject });
          root.dispatchEvent(new CustomEvent("ludora:call", {
            detail: JSON.stringify({ id: id, handler: target, document: name, message: message })
          }));
        });
      }
    };
  }
  window.webkit = { messageHandlers: { ludora: handler("ludora"), ludoraWindow: handler("ludoraWindow") } };
})();
)JS";

// The bridge world of the same document: passes each call on to the native handlers and the
// answer back.
constexpr const char* relay_script = R"JS(
(function () {
  var handlers = window.webkit.messageHandlers;
  var root = document;
  root.addEventListener("ludora:call", function (event) {
    if (typeof event.detail !== "string") return;
    var call;
    try { call = JSON.parse(event.detail); } catch (error) { return; }
    if (!call || (call.handler !== "ludora" && call.handler !== "ludoraWindow")) return;
    function answer(reply) {
      reply.id = call.id;
      root.dispatchEvent(new CustomEvent("ludora:reply", { detail: JSON.stringify(reply) }));
    }
    handlers[call.handler].postMessage({ document: String(call.document), message: call.message }).then(
      function (value) { answer({ value: value }); },
      function (error) { answer({ error: String(error && error.message || error) }); });
  });
})();
)JS";

bool is_document_name(const std::string& name) {
  return name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

using ReplyHandle = Owned<WebKitScriptMessageReply, &webkit_script_message_reply_unref>;

}  // namespace

// The calls queued for one view during a turn of the main loop, made at the next turn by one
// script that carries them as data: one evaluation costs about the same for one call as for
// thousands, where code of its own for each call would cost a parse and a compile each. Each
// call runs in a try block of its own and keeps its own outcome and its own document check.
class ScriptBatch {
 public:
  explicit ScriptBatch(WebKitWebView* view) : view_(view) {}
  ~ScriptBatch() { drop(); }
  ScriptBatch(const ScriptBatch&) = delete;
  ScriptBatch& operator=(const ScriptBatch&) = delete;

  void add(PageCall call, std::string document, EvalDone done) {
    if (view_ == nullptr) {
      if (done) done(Error{"window not found"});
      return;
    }
    // The calls reach the page as text; bytes that are not UTF-8 would reach it as some other text.
    if (!g_utf8_validate(call.arguments.data(), static_cast<gssize>(call.arguments.size()), nullptr)) {
      if (done) done(Error{"arguments that are not UTF-8 text"});
      return;
    }
    entries_.push_back({std::move(call), std::move(document), std::move(done)});
    if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &ScriptBatch::on_turn, this, nullptr);
  }

  // Sends what is queued now: whatever reaches the page next goes after it.
  void flush() {
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
    if (entries_.empty() || view_ == nullptr) return;
    auto sent = std::make_unique<std::vector<Entry>>(std::move(entries_));
    entries_.clear();
    const Batch batch = batch_of(*sent);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "calls", g_variant_new_string(batch.calls.c_str()));
    webkit_web_view_call_async_javascript_function(
        view_, batch.function.c_str(), static_cast<gssize>(batch.function.size()), g_variant_dict_end(&arguments),
        nullptr, nullptr, nullptr, &ScriptBatch::on_batch_done, sent.release());
  }

  // The view is gone: what is queued fails.
  void drop() {
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
    view_ = nullptr;
    auto dropped = std::move(entries_);
    entries_.clear();
    for (auto& entry : dropped) {
      if (entry.done) entry.done(Error{"window not found"});
    }
  }

  // One expression evaluated on its own, after what is queued.
  void evaluate(const std::string& script, const std::string& document, EvalDone done) {
    if (view_ == nullptr) {
      if (done) done(Error{"window not found"});
      return;
    }
    flush();
    evaluate_alone(view_, script, document, std::move(done));
  }

 private:
  struct Entry {
    PageCall call;
    std::string document;
    EvalDone done;
  };

  static gboolean on_turn(gpointer data) {
    auto* self = static_cast<ScriptBatch*>(data);
    self->source_ = 0;
    self->flush();
    return G_SOURCE_REMOVE;
  }

  // The document as a script literal; a name that is not one never matches.
  static std::string document_literal(const std::string& document) {
    return is_document_name(document) ? "\"" + document + "\"" : "\"-\"";
  }

  // The index of text in table, added when new.
  static std::size_t index_in(std::vector<const std::string*>& table, const std::string& text) {
    std::size_t index = 0;
    while (index < table.size() && *table[index] != text) ++index;
    if (index == table.size()) table.push_back(&text);
    return index;
  }

  // A batch: a function of the page, and the calls as one JSON text handed to it as its argument
  // "calls", data that the page's JSON reader takes far faster than its script compiler would
  // take the same as code. Each call is [wants an outcome, document or -1, function, arguments].
  // The distinct functions are small functions that name them, looked up again for every call (an
  // earlier call may replace one). The loop over the calls is defined once per document and kept,
  // so that the engine compiles it once and optimises it as it grows hot. Calls with an outcome
  // push it, in order: "v" and the value's JSON text, or "e" and the exception's text; they come
  // back as one JSON text. An exception nobody waits for is thrown again outside the batch, so
  // that the page still reports it.
  struct Batch {
    std::string function;
    std::string calls;
  };

  static Batch batch_of(const std::vector<Entry>& entries) {
    std::vector<const std::string*> functions;
    std::vector<const std::string*> documents;
    Batch batch;
    std::size_t size = 2;
    for (const auto& entry : entries) size += entry.call.arguments.size() + 16;
    std::string& calls = batch.calls;
    calls.reserve(size);
    calls += '[';
    for (const auto& entry : entries) {
      if (calls.size() > 1) calls += ",\n";
      calls += entry.done ? "[1," : "[0,";
      calls += entry.document.empty() ? std::string("-1") : std::to_string(index_in(documents, entry.document));
      calls += ',';
      calls += std::to_string(index_in(functions, entry.call.function));
      calls += ',';
      calls += entry.call.arguments;
      calls += ']';
    }
    calls += ']';
    std::string& out = batch.function;
    out =
        "var R=window.__ludoraBatch;"
        "if(typeof R!==\"function\"){"
        "R=function(F,D,c){var d=window.__ludoraDocument,r=[];"
        "function j(v){var s=JSON.stringify(v);return s===undefined?\"undefined\":s}"
        "function f(e){try{return \"e\"+String(e)}catch(x){return \"e\"}}"
        "for(var i=0;i<c.length;i++){var e=c[i];"
        "if(e[1]>=0&&D[e[1]]!==d){if(e[0])r.push(\"vfalse\");continue}"
        "try{var g=F[e[2]](),v=typeof g===\"function\"?g.apply(undefined,e[3]):false;"
        "if(e[0])r.push(\"v\"+j(v))}"
        "catch(x){if(e[0])r.push(f(x));else setTimeout(function(x){throw x},0,x)}}"
        "return JSON.stringify(r)};"
        "Object.defineProperty(window,\"__ludoraBatch\",{value:R})}"
        "return R([";
    for (const std::string* function : functions) out += "function(){return(" + *function + "\n)},";
    out += "],[";
    for (const std::string* document : documents) out += document_literal(*document) + ",";
    out += "],JSON.parse(calls))";
    return batch;
  }

  // Each call as code of its own, so that no call's fault reaches another.
  static void each_alone(WebKitWebView* view, std::vector<Entry>& entries) {
    for (auto& entry : entries) {
      evaluate_alone(view,
                     "(function(g){return typeof g===\"function\"?g.apply(undefined," + entry.call.arguments +
                         "\n):false})(" + entry.call.function + "\n)",
                     entry.document, std::move(entry.done));
    }
  }

  static void on_batch_done(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::vector<Entry>> sent(static_cast<std::vector<Entry>*>(data));
    auto* view = WEBKIT_WEB_VIEW(source);
    ErrorSlot error;
    Owned<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(view, result, error.out()));
    GText text(value && jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get()) : nullptr);
    const nlohmann::json outcomes = text ? nlohmann::json::parse(text.get(), nullptr, false) : nlohmann::json();
    if (!outcomes.is_array()) {
      // The batch as a whole did not run (arguments that do not parse, say): each call alone,
      // so that no call's fault reaches another.
      if (sent->size() == 1) {
        if (sent->front().done) sent->front().done(Error{error.text("evaluation failed")});
        return;
      }
      each_alone(view, *sent);
      return;
    }
    std::size_t index = 0;
    for (auto& entry : *sent) {
      if (!entry.done) continue;
      const nlohmann::json* item = index < outcomes.size() ? &outcomes[index] : nullptr;
      ++index;
      const std::string* outcome = item != nullptr ? item->get_ptr<const std::string*>() : nullptr;
      if (outcome != nullptr && !outcome->empty() && (*outcome)[0] == 'v') {
        entry.done(outcome->substr(1));
      } else {
        entry.done(Error{outcome != nullptr && !outcome->empty() && (*outcome)[0] == 'e' ? outcome->substr(1)
                                                                                         : "evaluation failed"});
      }
    }
  }

  static void evaluate_alone(WebKitWebView* view, const std::string& expression, const std::string& document,
                             EvalDone done) {
    const std::string script =
        document.empty() ? "(" + expression + "\n)"
                         : "window.__ludoraDocument===" + document_literal(document) + "?(" + expression + "\n):false";
    if (!done) {
      webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
      return;
    }
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<EvalDone> finish(static_cast<EvalDone*>(data));
          ErrorSlot error;
          Owned<JSCValue> value(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
          if (!value) {
            (*finish)(Error{error.text("evaluation failed")});
            return;
          }
          GText json(jsc_value_is_undefined(value.get()) ? nullptr : jsc_value_to_json(value.get(), 0));
          (*finish)(text_of(json, "undefined"));
        },
        new EvalDone(std::move(done)));
  }

  WebKitWebView* view_;
  std::vector<Entry> entries_;
  guint source_ = 0;
};

namespace {

// Settles one page promise exactly once, on the main thread, after the scripts queued for the
// page before it; an answer never given settles with an error.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::weak_ptr<ScriptBatch> batch)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        batch_(std::move(batch)) {}
  ~PendingReply() {
    if (settled_.exchange(true)) return;
    MainQueue::instance().post([reply = reply_.release(), context = context_.release(), batch = batch_]() {
      ReplyHandle owned_reply(reply);
      Owned<JSCContext> owned_context(context);
      if (auto queued = batch.lock()) queued->flush();
      webkit_script_message_reply_return_error_message(reply, "no answer");
    });
  }
  void settle(std::string json) {
    if (settled_.exchange(true)) return;
    // The queue holds copyable work: the handles travel bare and are owned again on arrival.
    MainQueue::instance().post(
        [reply = reply_.release(), context = context_.release(), batch = batch_, json = std::move(json)]() {
          ReplyHandle owned_reply(reply);
          Owned<JSCContext> owned_context(context);
          if (auto queued = batch.lock()) queued->flush();
          Owned<JSCValue> value(jsc_value_new_from_json(context, json.c_str()));
          if (!value) value.reset(jsc_value_new_null(context));
          webkit_script_message_reply_return_value(reply, value.get());
        });
  }

 private:
  std::atomic<bool> settled_{false};
  ReplyHandle reply_;
  Owned<JSCContext> context_;
  std::weak_ptr<ScriptBatch> batch_;
};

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
  Owned<WebKitUserContentManager> content(webkit_user_content_manager_new());
  if (setup.frame_filter != nullptr) webkit_user_content_manager_add_filter(content.get(), setup.frame_filter);
  // The page scripts go only into the top frame of the app's own pages.
  const std::string own_pattern = own_origin_ + "/*";
  const char* own_pages[] = {own_pattern.c_str(), nullptr};
  const std::string script = page_side_script + setup.own_origin_script + chrome_script;
  Owned<WebKitUserScript, &webkit_user_script_unref> page_scripts(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr));
  webkit_user_content_manager_add_script(content.get(), page_scripts.get());
  Owned<WebKitUserScript, &webkit_user_script_unref> relay(
      webkit_user_script_new_for_world(relay_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, own_pages, nullptr));
  webkit_user_content_manager_add_script(content.get(), relay.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "ludora", bridge_world);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "ludoraWindow", bridge_world);
  g_signal_connect(content.get(), "script-message-with-reply-received::ludora", G_CALLBACK(on_message), this);
  g_signal_connect(content.get(), "script-message-with-reply-received::ludoraWindow", G_CALLBACK(on_chrome_message),
                   this);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "user-content-manager",
                                       content.get(), "is-controlled-by-automation", setup.automated ? TRUE : FALSE,
                                       nullptr));
  batch_ = std::make_shared<ScriptBatch>(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  apply_rendering_mode(settings, content.get(), own_pages);
  // Scripts write the clipboard on the user's press only, and read it only from the user's paste.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  if (setup.automated) {
    // A driver ends its session by closing the views it drives.
    g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
    // The pages' console, for the driving tests to read: on the program's standard error.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
}

std::string PageView::origin() const { return view_ != nullptr ? origin_of(webkit_web_view_get_uri(view_)) : "null"; }

void PageView::set_background(const GdkRGBA& colour) { webkit_web_view_set_background_color(view_, &colour); }

void PageView::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void PageView::call(PageCall call, std::string document, EvalDone done) {
  batch_->add(std::move(call), std::move(document), std::move(done));
}

void PageView::evaluate(const std::string& script, const std::string& document, EvalDone done) {
  batch_->evaluate(script, document, std::move(done));
}

void PageView::forget() {
  view_ = nullptr;
  batch_->drop();
}

gboolean PageView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer data) {
  auto* self = static_cast<PageView*>(data);
  auto posted = unwrap(value);
  GText json(posted ? jsc_value_to_json(posted->message.get(), 0) : nullptr);
  // A call made while the page is being replaced cannot be told apart from the next document's.
  std::string origin = self->navigating_ ? "null" : self->origin();
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value), self->batch_);
  self->events_.on_call(std::move(origin), posted ? posted->document : std::string(), text_of(json, "null"),
                        [pending](std::string answer) { pending->settle(std::move(answer)); });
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
  static_cast<PageView*>(data)->navigating_ = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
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

}  // namespace ludora::platform::gtk
