// The desktop shell on GTK 3 and WebKitGTK 4.1.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libsoup/soup.h>
#include <pthread.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "automation_build.h"
#include "platform/desktop.h"
#include "platform/linux/desktop/instance_lock.h"
#include "platform/linux/desktop/main_queue.h"

namespace ludora::platform {

namespace {

using gtk::MainQueue;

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

std::string origin_of(const char* uri) {
  if (uri == nullptr) return "null";
  std::string text(uri);
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return "null";
  const auto host_end = text.find_first_of("/?#", scheme_end + 3);
  std::string origin = text.substr(0, host_end);
  // Only the scheme is lowercased and the host keeps its case, so the exact comparisons against
  // scheme + "://localhost" elsewhere match only a lowercase host.
  for (std::size_t i = 0; i < scheme_end; ++i) origin[i] = static_cast<char>(g_ascii_tolower(origin[i]));
  return origin;
}

// The request path as it stands in the address (still percent-encoded), without query or fragment.
std::string raw_path(const char* uri) {
  // A null address is treated as empty text, which has no "://" and so gives "/".
  std::string text(uri != nullptr ? uri : "");
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return "/";
  const auto path_start = text.find('/', scheme_end + 3);
  if (path_start == std::string::npos) return "/";
  const auto path_end = text.find_first_of("?#", path_start);
  return text.substr(path_start, path_end == std::string::npos ? std::string::npos : path_end - path_start);
}

// The last plain press the view received, in root coordinates and with its event time. A move drag
// started for the page must reuse these values because it starts from the user's own press.
struct ButtonPress {
  guint button = 0;
  double x_root = 0;
  double y_root = 0;
  guint32 time = 0;
};

// Declared ahead of its definition because each window handle keeps a reference to its owning
// shell and calls back into it.
class DesktopGtk;

// One program window: a GTK toplevel that holds a single web view. Every Window method runs its
// work on the main queue through MainQueue::call and returns its result. Once the destroy handler
// has cleared window_, each method answers "window not found".
class GtkWindowHandle final : public Window {
 public:
  // Only the spec is stored here; no widget exists until create() is called.
  GtkWindowHandle(DesktopGtk& owner, WindowSpec spec) : owner_(owner), spec_(std::move(spec)) {}

  // The iconified state is read from the GdkWindow. A window that has not been realized has no
  // GdkWindow yet and counts as not minimized.
  Result<bool> is_minimized() override {
    return MainQueue::instance().call([this]() -> Result<bool> {
      if (!alive()) return gone();
      GdkWindow* gdk = gtk_widget_get_window(widget());
      if (gdk == nullptr) return false;
      return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    });
  }
  Result<void> minimize() override {
    return act([](GtkWindow* w) { gtk_window_iconify(w); });
  }
  Result<void> unminimize() override {
    return act([](GtkWindow* w) { gtk_window_deiconify(w); });
  }
  Result<bool> is_maximized() override {
    return MainQueue::instance().call([this]() -> Result<bool> {
      if (!alive()) return gone();
      return gtk_window_is_maximized(window_) != FALSE;
    });
  }
  Result<void> maximize() override {
    return act([](GtkWindow* w) { gtk_window_maximize(w); });
  }
  Result<void> unmaximize() override {
    return act([](GtkWindow* w) { gtk_window_unmaximize(w); });
  }
  // Picks the monitor the window is on, then the primary monitor, then the first one, and does
  // nothing if there is none. For example, with a work area at x 0 and width 1920 and a window 800
  // wide, x becomes 0 + (1920 - 800) / 2 = 560.
  Result<void> center() override {
    return act([](GtkWindow* w) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
      GdkMonitor* monitor = gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk)
                                           : gdk_display_get_primary_monitor(display);
      if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
      if (monitor == nullptr) return;
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    });
  }
  Result<void> show() override {
    return act([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
  }
  // gtk_window_present shows the window if it is hidden, raises it and gives it focus.
  Result<void> set_focus() override {
    return act([](GtkWindow* w) { gtk_window_present(w); });
  }
  // gtk_widget_destroy emits "destroy" at once. on_destroy then clears window_ and view_, and
  // window_gone may end the program if this was the last live window.
  Result<void> close() override {
    return MainQueue::instance().call([this]() -> Result<void> {
      if (!alive()) return gone();
      gtk_widget_destroy(widget());  // the destroy handler forgets the window
      return {};
    });
  }

  // Builds the view and the toplevel. It must run on the main thread before any other member is
  // used, because until then window_ is null and every call reports the window as gone.
  void create(WebKitWebContext* context, const std::string& own_origin_script, WebKitUserContentFilter* filter);
  bool alive() const { return window_ != nullptr; }
  const WindowSpec& spec() const { return spec_; }
  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  // Takes the origin of the address the view currently shows, so it follows navigation. After
  // destroy, view_ is null and the origin is "null", which never equals the app's own origin.
  std::string origin() const { return view_ != nullptr ? origin_of(webkit_web_view_get_uri(view_)) : "null"; }

 private:
  GtkWidget* widget() const { return GTK_WIDGET(window_); }
  static Error gone() { return Error{"window not found"}; }

  // Shared path of every void window action: the lambda runs on the main queue, checks alive()
  // there, and only then hands the live GtkWindow to fn.
  template <class Fn>
  Result<void> act(Fn fn) {
    return MainQueue::instance().call([this, fn]() -> Result<void> {
      if (!alive()) return gone();
      fn(window_);
      return {};
    });
  }

  // Signal handlers connected in create(). Each one receives this handle as its gpointer.
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_chrome_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);

  // The shell owns every handle in windows_ and only ever appends to it, so the owner outlives
  // each handle.
  DesktopGtk& owner_;
  WindowSpec spec_;
  // Null before create() and after destroy. alive() and every member that touches GTK test it
  // first.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Set on a plain press and cleared on release, on the start of an edge resize, on the start of a
  // move and on destroy. A drag message from the page acts only while it is set.
  std::optional<ButtonPress> held_;
};

// Settles one page promise exactly once; an answer never given settles with an error.
class PendingReply {
 public:
  // Takes its own references to the reply and the JS context. They are released on the main queue
  // once the promise is settled, by settle() or by the destructor.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  // If the last copy goes away before settle() ran, the page's promise is rejected with "no
  // answer". The exchange ensures only one of settle() and the destructor ever answers.
  ~PendingReply() {
    if (!settled_.exchange(true)) {
      WebKitScriptMessageReply* reply = reply_;
      JSCContext* context = context_;
      MainQueue::instance().post([reply, context]() {
        webkit_script_message_reply_return_error_message(reply, "no answer");
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
    }
  }
  // May be called from any thread. Only the first call answers, and later calls return at once.
  // The JSON text is turned into a page value on the main queue.
  void settle(std::string json) {
    if (settled_.exchange(true)) return;
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    MainQueue::instance().post([reply, context, json = std::move(json)]() {
      // Text that does not parse as JSON reaches the page as null instead of leaving the promise
      // open.
      JSCValue* value = jsc_value_new_from_json(context, json.c_str());
      if (value == nullptr) value = jsc_value_new_null(context);
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 private:
  // Atomic because settle() and the destructor may run on different threads.
  std::atomic<bool> settled_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The GTK shell, which owns the GtkApplication, one web context shared by all views, the window
// handles, the single-instance lock and the tray. Control runs from run() to the command-line
// signal, then start(), then an asynchronous filter compile, then create_windows(), then on_ready.
class DesktopGtk final : public Desktop, public WindowSystem {
 public:
  explicit DesktopGtk(DesktopConfig config) : config_(std::move(config)) {}

  Result<int> run(int argc, char** argv) override;
  void post(std::function<void()> fn) override { MainQueue::instance().post(std::move(fn)); }
  void evaluate(std::string label, std::string script, EvalDone done) override;
  void evaluate_everywhere(std::string script) override;
  WindowSystem& windows() override { return *this; }
  Result<void> create_tray(std::vector<TrayItem> items, std::function<void(std::string)> handler) override;
  void exit(int code) override;

  // Searched on the main thread, returning the first live handle with that label. The pointer
  // stays owned by windows_, which is never shrunk, so a handle found here outlives its GTK
  // window.
  Window* window(std::string_view label) override {
    return MainQueue::instance().call([this, label]() -> Window* {
      for (auto& handle : windows_) {
        if (handle->spec().label == label && handle->alive()) return handle.get();
      }
      return nullptr;
    });
  }

  const DesktopConfig& config() const { return config_; }
  // Without an on_message callback the reply is dropped at once, and the PendingReply destructor
  // then rejects the page's promise with "no answer".
  void deliver(PageMessage message, Reply reply) {
    if (config_.on_message) config_.on_message(std::move(message), std::move(reply));
  }
  // Called from each destroy. Dead handles stay in windows_, so it looks for any one that is still
  // alive before ending the program.
  void window_gone() {
    for (auto& handle : windows_) {
      if (handle->alive()) return;
    }
    exit(0);  // the last window closed: the shell's default is to end
  }
  GdkPixbuf* icon() const { return icon_; }
  // Automation needs both the build-time switch and the run-time config flag.
  gboolean automated() const { return automation_build && config_.automation ? TRUE : FALSE; }

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer self);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
  void start();
  void create_windows(WebKitUserContentFilter* filter);
  // A second launch is handled once the windows exist.
  void second_instance(gtk::Handover handover) {
    if (windows_.empty()) {
      early_launches_.push_back(std::move(handover));
    } else if (config_.on_second_instance) {
      config_.on_second_instance(std::move(handover.args), std::move(handover.cwd));
    }
  }
  Result<void> write_icon_file();

  DesktopConfig config_;
  GtkApplication* app_ = nullptr;
  // Shared by every view, so all windows use one data manager and one registered app scheme.
  WebKitWebContext* context_ = nullptr;
  std::vector<std::unique_ptr<GtkWindowHandle>> windows_;
  std::unique_ptr<gtk::InstanceLock> lock_;
  // Holds its own reference, taken in write_icon_file. It is null when no icon was given or the
  // icon could not be decoded.
  GdkPixbuf* icon_ = nullptr;
  // The PNG written for the tray. exit() removes it.
  std::filesystem::path icon_file_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* tray_menu_ = nullptr;
  std::function<void(std::string)> tray_handler_;
  // Atomic because exit() may store a code from any thread while run() reads it after the loop
  // ends.
  std::atomic<int> exit_code_{0};
  // Makes start() run at most once per process, even if the primary command line is seen again.
  bool started_ = false;
  std::optional<std::string> start_error_;
  std::vector<gtk::Handover> early_launches_;
  // Index into windows_ of the next view to hand to an automation driver.
  std::size_t views_handed_to_driver_ = 0;
};

void GtkWindowHandle::create(WebKitWebContext* context, const std::string& own_origin_script,
                             WebKitUserContentFilter* filter) {
  // Each window gets its own content manager, so the script message handlers bind to this handle
  // alone.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (filter != nullptr) webkit_user_content_manager_add_filter(content, filter);
  // The page scripts go only into the top frame of the app's own pages.
  const std::string own_pattern = owner_.config().scheme + "://localhost/*";
  // WebKit takes the allow list as a null-terminated array of C strings.
  const char* own_pages[] = {own_pattern.c_str(), nullptr};
  // The app's own origin script comes first, so both scripts run at document start in that order.
  std::string script = own_origin_script + chrome_script;
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  // "ludora" carries program messages to on_message, and "ludoraWindow" carries chrome requests to
  // on_chrome_message. Both are registered with reply, so postMessage returns a promise in the
  // page.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ludora", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ludoraWindow", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ludora", G_CALLBACK(on_message), this);
  g_signal_connect(content, "script-message-with-reply-received::ludoraWindow", G_CALLBACK(on_chrome_message),
                   this);

  // web-context, user-content-manager and is-controlled-by-automation are construct-only
  // properties of the view, so they are passed at creation time.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content, "is-controlled-by-automation", owner_.automated(), nullptr));
  // The view keeps its own reference to the content manager, so this one is released.
  g_object_unref(content);
  // A driver ends its session by closing the views it drives.
  if (owner_.automated()) g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_zoom_text_only(settings, FALSE);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, spec_.title.c_str());
  // With decorations off the window is frameless. on_button_press then offers resizing from a band
  // along the view's edges.
  gtk_window_set_decorated(window_, spec_.decorations);
  gtk_window_set_resizable(window_, spec_.resizable);
  gtk_window_set_default_size(window_, spec_.width, spec_.height);
  // A window that cannot be resized is also pinned by a size request to the spec's width and
  // height.
  if (!spec_.resizable) gtk_widget_set_size_request(GTK_WIDGET(window_), spec_.width, spec_.height);
  // Hints are set only when a minimum is given. A zero on one axis leaves that axis unconstrained.
  if (spec_.min_width > 0 || spec_.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = spec_.min_width;
    geometry.min_height = spec_.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (spec_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (owner_.icon() != nullptr) gtk_window_set_icon(window_, owner_.icon());
  // The bytes 0–255 are scaled to 0–1, so {255,128,0,255} becomes 1.0, about 0.502, 0.0 and 1.0.
  // The same colour goes to the view and, through CSS, to the window behind it. The longest rule
  // this format can produce fits well within the 96 bytes.
  if (spec_.background) {
    const auto& rgba = *spec_.background;
    GdkRGBA colour{rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0};
    webkit_web_view_set_background_color(view_, &colour);
    GtkCssProvider* css = gtk_css_provider_new();
    char rule[96];
    std::snprintf(rule, sizeof rule, "window { background-color: rgba(%u,%u,%u,%.3f); }", rgba[0], rgba[1], rgba[2],
                  rgba[3] / 255.0);
    gtk_css_provider_load_from_data(css, rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);

  // Loading starts before the window is shown. If spec_.visible is false, the window stays hidden
  // until show() is called.
  webkit_web_view_load_uri(view_, spec_.url.c_str());
  if (spec_.visible) gtk_widget_show(GTK_WIDGET(window_));
}

// Records plain presses; double and triple clicks have other event types and are ignored.
// Returning FALSE lets the page still receive the click, except for an edge resize, which consumes
// it.
gboolean GtkWindowHandle::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  self->held_ = ButtonPress{event->button, event->x_root, event->y_root, event->time};
  // The frameless window resizes from a thin band along its edges.
  if (event->button == 1 && self->spec_.resizable && !self->spec_.decorations &&
      !gtk_window_is_maximized(self->window_)) {
    constexpr double band = 5;
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(self->view_));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(self->view_));
    // For a view 800 wide, a press counts as right when x >= 795. Corners are tested first, so a
    // press at x 2, y 2 becomes north-west.
    const bool left = event->x < band, right = event->x >= width - band;
    const bool top = event->y < band, bottom = event->y >= height - band;
    std::optional<GdkWindowEdge> edge;
    if (top && left) edge = GDK_WINDOW_EDGE_NORTH_WEST;
    else if (top && right) edge = GDK_WINDOW_EDGE_NORTH_EAST;
    else if (bottom && left) edge = GDK_WINDOW_EDGE_SOUTH_WEST;
    else if (bottom && right) edge = GDK_WINDOW_EDGE_SOUTH_EAST;
    else if (top) edge = GDK_WINDOW_EDGE_NORTH;
    else if (bottom) edge = GDK_WINDOW_EDGE_SOUTH;
    else if (left) edge = GDK_WINDOW_EDGE_WEST;
    else if (right) edge = GDK_WINDOW_EDGE_EAST;
    if (edge) {
      // The press is consumed by the resize, so a drag message sent for the same press cannot also
      // start a move.
      self->held_.reset();
      gtk_window_begin_resize_drag(self->window_, *edge, static_cast<gint>(event->button),
                                   static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
      return TRUE;
    }
  }
  return FALSE;
}

gboolean GtkWindowHandle::on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<GtkWindowHandle*>(data)->held_.reset();
  return FALSE;
}

// A move starts only when the page is the app's own origin, its op is "drag" and a left press is
// still held. The held press is consumed, so one press gives at most one move. The page always
// gets null back.
gboolean GtkWindowHandle::on_chrome_message(WebKitUserContentManager*, JSCValue* value,
                                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  JSCValue* op = jsc_value_object_get_property(value, "op");
  char* op_text = jsc_value_is_string(op) ? jsc_value_to_string(op) : nullptr;
  // An exact text comparison: any other origin, including the "null" of a destroyed view, is
  // refused.
  const bool own = self->origin() == self->owner_.config().scheme + "://localhost";
  if (own && op_text != nullptr && std::strcmp(op_text, "drag") == 0 && self->held_ && self->held_->button == 1) {
    const ButtonPress press = *self->held_;
    self->held_.reset();
    gtk_window_begin_move_drag(self->window_, static_cast<gint>(press.button), static_cast<gint>(press.x_root),
                               static_cast<gint>(press.y_root), press.time);
  }
  g_free(op_text);
  g_object_unref(op);
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// Forwards the message as JSON text, using "null" when it cannot be serialised, together with the
// window label and the current origin. The reply is shared so that the program may answer later
// from any thread. Returning TRUE tells WebKit the reply is taken care of.
gboolean GtkWindowHandle::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  char* json = jsc_value_to_json(value, 0);
  PageMessage message{self->spec_.label, self->origin(), json != nullptr ? json : "null"};
  g_free(json);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  self->owner_.deliver(std::move(message), [pending](std::string answer) { pending->settle(std::move(answer)); });
  return TRUE;
}

// Only new-window actions are refused here. Returning FALSE leaves every other decision to
// WebKit's default handling.
gboolean GtkWindowHandle::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer) {
  // Pages never open windows of their own; links to other origins go to the opener.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// A close asked for by the window manager: windows close only when the program closes them; a
// window marked so ends the program instead.
gboolean GtkWindowHandle::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // Returning TRUE always stops the default destroy, so a close from the window manager never
  // removes the window itself.
  auto* self = static_cast<GtkWindowHandle*>(data);
  if (self->spec_.close_ends_program) self->owner_.exit(0);
  return TRUE;
}

// Connected only in automated runs. Destroying the window runs on_destroy as for any other close.
void GtkWindowHandle::on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  if (self->alive()) gtk_widget_destroy(self->widget());
}

void GtkWindowHandle::on_destroy(GtkWidget*, gpointer data) {
  // The pointers are cleared before window_gone runs, so this window already counts as dead when
  // the shell looks for live ones.
  auto* self = static_cast<GtkWindowHandle*>(data);
  self->window_ = nullptr;
  self->view_ = nullptr;
  self->held_.reset();
  self->owner_.window_gone();
}

// Assets are served only when the request's origin is exactly scheme + "://localhost" and an asset
// callback exists. The path is passed still percent-encoded. A missing asset finishes the request
// with G_IO_ERROR_NOT_FOUND.
void DesktopGtk::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<DesktopGtk*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<Asset> asset;
  if (origin_of(uri) == self->config_.scheme + "://localhost" && self->config_.assets) {
    asset = self->config_.assets(raw_path(uri));
  }
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap and is owned by the GBytes, whose free function deletes it when the
  // last reference drops, so the data lives as long as the stream reading it.
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  // Content-Type is set both on the response and in its HTTP headers.
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds what it needs by now, so the local references to response, stream and bytes
  // are released.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Tells the driver the browser name and answers its requests for new browsing contexts with
// on_create_web_view.
void DesktopGtk::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, automation_browser_name);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// The driver's browsing contexts are the windows the program has, each handed out once.
WebKitWebView* DesktopGtk::on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // Each call moves the index forward and skips dead windows. With three windows where the second
  // has closed, the first call gives view 0, the second gives view 2 and the third gives null.
  auto* self = static_cast<DesktopGtk*>(data);
  while (self->views_handed_to_driver_ < self->windows_.size()) {
    auto& handle = self->windows_[self->views_handed_to_driver_++];
    if (handle->alive()) return handle->view();
  }
  return nullptr;
}

// Decodes config_.icon_png in memory into icon_; no file is written here. Empty bytes mean no icon
// and count as success.
Result<void> DesktopGtk::write_icon_file() {
  if (config_.icon_png.empty()) return {};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(config_.icon_png.data()), config_.icon_png.size(),
                          &error);
  // close() runs only after a clean write; it finishes decoding and may report a truncated image.
  if (error == nullptr) gdk_pixbuf_loader_close(loader, &error);
  if (error != nullptr) {
    std::string text = error->message;
    g_error_free(error);
    g_object_unref(loader);
    return Error{"icon: " + text};
  }
  // The loader owns its pixbuf, so a reference is taken before the loader is released.
  icon_ = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
  g_object_unref(loader);
  return {};
}

// An on_start failure is kept in start_error_ and ends the loop, and run() then returns it instead
// of an exit code.
void DesktopGtk::start() {
  if (started_) return;
  started_ = true;
  if (config_.on_start) {
    if (auto ready = config_.on_start(); !ready) {
      start_error_ = ready.error();
      g_application_quit(G_APPLICATION(app_));
      return;
    }
  }
  // A broken icon is only printed; the windows are still made, without an icon.
  if (auto icon = write_icon_file(); !icon) std::fprintf(stderr, "%s\n", icon.error().c_str());
  if (icon_ != nullptr) gtk_window_set_default_icon(icon_);

  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (config_.web_data_dir / "data").c_str(), "base-cache-directory",
      (config_.web_data_dir / "cache").c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The scheme is registered on the context before any view is made or loaded.
  webkit_web_context_register_uri_scheme(context_, config_.scheme.c_str(), &DesktopGtk::on_scheme_request, this,
                                         nullptr);
  if (automated()) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // Frames inside the app's pages load only the app's own pages: the bridge tells callers apart
  // by the top document's origin, so no other origin may run inside one of them.
  const std::string rules = R"([
    {"trigger": {"url-filter": ".*", "resource-type": ["document"], "load-context": ["child-frame"]},
     "action": {"type": "block"}},
    {"trigger": {"url-filter": "^)" + config_.scheme + R"(://localhost/", "resource-type": ["document"],
                 "load-context": ["child-frame"]},
     "action": {"type": "ignore-previous-rules"}}])";
  WebKitUserContentFilterStore* store =
      webkit_user_content_filter_store_new((config_.web_data_dir / "filters").c_str());
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  // The rules are compiled asynchronously, and the windows are made in the callback. If compiling
  // fails, an empty filter is passed and the windows are still made, without the frame rules.
  webkit_user_content_filter_store_save(
      store, "frames", source, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<DesktopGtk*>(data);
        GError* error = nullptr;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
        if (filter == nullptr) {
          std::fprintf(stderr, "frame filter: %s\n", error != nullptr ? error->message : "not compiled");
          if (error != nullptr) g_error_free(error);
        }
        self->create_windows(filter);
        if (filter != nullptr) webkit_user_content_filter_unref(filter);
        // Drops the store reference created above, which was kept alive until the save finished.
        g_object_unref(object);
      },
      this);
  g_bytes_unref(source);
}

// Makes one handle per spec, in config order, and adds each window to the application. on_ready
// and the queued launches are posted, so they run after this callback returns.
void DesktopGtk::create_windows(WebKitUserContentFilter* filter) {
  for (const auto& spec : config_.windows) {
    windows_.push_back(std::make_unique<GtkWindowHandle>(*this, spec));
    windows_.back()->create(context_, config_.own_origin_script, filter);
    gtk_application_add_window(app_, windows_.back()->gtk_window());
  }
  if (config_.on_ready) post([this]() { config_.on_ready(); });
  for (auto& handover : early_launches_) post([this, handover]() { second_instance(handover); });
  early_launches_.clear();
}

// The first instance's own command line triggers start(). A command line forwarded from a later
// launch becomes a handover with its arguments and working directory.
int DesktopGtk::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<DesktopGtk*>(data);
  if (!g_application_command_line_get_is_remote(line)) {
    self->start();
    return 0;
  }
  gtk::Handover handover;
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  for (gint i = 0; i < argc; ++i) handover.args.emplace_back(argv[i]);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(line);
  handover.cwd = cwd != nullptr ? cwd : "";
  self->second_instance(std::move(handover));
  return 0;
}

Result<int> DesktopGtk::run(int argc, char** argv) {
  // Must come first, so that post and call from other threads reach this thread's loop.
  MainQueue::instance().adopt_current_thread();
  // GApplication ids need two dot-separated elements; the identifier keys the second.
  std::string app_id = "app." + config_.identifier;
  if (!g_application_id_is_valid(app_id.c_str())) app_id = "app.ludora";
  app_ = gtk_application_new(app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);

  GError* error = nullptr;
  // A registration error is ignored, and the program goes on without the bus, relying on its own
  // lock.
  const bool registered = g_application_register(G_APPLICATION(app_), nullptr, &error) != FALSE;
  if (error != nullptr) g_error_free(error);
  // The running instance receives this command line through on_command_line, and this process ends
  // with 0.
  if (registered && g_application_get_is_remote(G_APPLICATION(app_))) {
    g_application_run(G_APPLICATION(app_), argc, argv);  // the running instance gets our command line
    return 0;
  }

  // A lock of our own as well, so that one instance holds also where no bus can be had (or
  // where one instance has a bus and the other does not).
  gtk::Handover here;
  for (int i = 0; i < argc; ++i) here.args.emplace_back(argv[i]);
  if (char* cwd = g_get_current_dir()) {
    here.cwd = cwd;
    g_free(cwd);
  }
  auto folder = config_.runtime_dir.empty() ? gtk::InstanceLock::default_folder(config_.identifier)
                                            : Result<std::filesystem::path>(config_.runtime_dir);
  if (folder) {
    // This overload throws std::filesystem::filesystem_error if the folder cannot be made.
    std::filesystem::create_directories(folder.value());
    lock_ = std::make_unique<gtk::InstanceLock>(folder.value(), config_.identifier);
    auto held = lock_->acquire();
    // false means another instance holds the lock, so this launch hands over its arguments and
    // ends. A failure to acquire is only printed, and the program runs without the guard.
    if (held && !held.value()) {
      if (auto sent = lock_->hand_over(here); !sent) std::fprintf(stderr, "hand-over: %s\n", sent.error().c_str());
      return 0;
    }
    if (held) {
      auto listening = lock_->listen([this](gtk::Handover handover) { second_instance(std::move(handover)); });
      if (!listening) std::fprintf(stderr, "instance guard: %s\n", listening.error().c_str());
    } else {
      std::fprintf(stderr, "instance guard: %s\n", held.error().c_str());
    }
  }

  // The hold keeps the application running while it has no windows. g_application_quit from exit()
  // or start() still ends the loop.
  g_application_hold(G_APPLICATION(app_));
  g_application_run(G_APPLICATION(app_), argc, argv);
  // A start failure outranks any stored exit code.
  if (start_error_) return Error{*start_error_};
  return exit_code_.load();
}

// Acts on the first live window with the label. Without done, the script runs unanswered. With
// done, a heap copy travels through the callback and is freed there by unique_ptr. No matching
// window gives "window not found".
void DesktopGtk::evaluate(std::string label, std::string script, EvalDone done) {
  post([this, label = std::move(label), script = std::move(script), done = std::move(done)]() mutable {
    for (auto& handle : windows_) {
      if (handle->spec().label != label || !handle->alive()) continue;
      if (!done) {
        webkit_web_view_evaluate_javascript(handle->view(), script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
      }
      auto* callback = new EvalDone(std::move(done));
      webkit_web_view_evaluate_javascript(
          handle->view(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<EvalDone> finish(static_cast<EvalDone*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value == nullptr) {
              std::string text = error != nullptr ? error->message : "evaluation failed";
              if (error != nullptr) g_error_free(error);
              (*finish)(Error{text});
              return;
            }
            // The result comes back as JSON text. For example, 42 gives "42", the string hi gives
            // "\"hi\"", and undefined gives "undefined".
            char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
            std::string text = json != nullptr ? json : "undefined";
            g_free(json);
            g_object_unref(value);
            (*finish)(text);
          },
          callback);
      return;
    }
    if (done) done(Error{"window not found"});
  });
}

// Runs only in live windows whose current page is the app's own origin; other origins are skipped.
void DesktopGtk::evaluate_everywhere(std::string script) {
  post([this, script = std::move(script)]() {
    const std::string own = config_.scheme + "://localhost";
    for (auto& handle : windows_) {
      if (!handle->alive() || handle->origin() != own) continue;
      webkit_web_view_evaluate_javascript(handle->view(), script.c_str(), static_cast<gssize>(script.size()),
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  });
}

// Needs the icon decoded by start(). The icon is written as identifier-tray-pid.png in the runtime
// folder, for example "notes-tray-4242.png", so concurrent processes keep separate files.
Result<void> DesktopGtk::create_tray(std::vector<TrayItem> items, std::function<void(std::string)> handler) {
  if (icon_ == nullptr) return Error{"no default window icon"};
  // AppIndicator takes icons by file name: keep the default icon in the runtime folder.
  auto folder = config_.runtime_dir.empty() ? gtk::InstanceLock::default_folder(config_.identifier)
                                            : Result<std::filesystem::path>(config_.runtime_dir);
  if (!folder) return Error{folder.error()};
  icon_file_ = folder.value() / (config_.identifier + "-tray-" + std::to_string(getpid()) + ".png");
  GError* error = nullptr;
  if (!gdk_pixbuf_save(icon_, icon_file_.c_str(), "png", &error, nullptr)) {
    std::string text = error != nullptr ? error->message : "cannot write tray icon";
    if (error != nullptr) g_error_free(error);
    return Error{text};
  }
  tray_handler_ = std::move(handler);
  tray_menu_ = gtk_menu_new();
  // Takes ownership of the floating menu, so it lives as long as the shell keeps the pointer.
  g_object_ref_sink(tray_menu_);
  for (const auto& item : items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    // Each entry carries its id, freed together with the entry, so the activate handler can report
    // which item was chosen.
    g_object_set_data_full(G_OBJECT(entry), "ludora-id", g_strdup(item.id.c_str()), g_free);
    // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK
    // can cast.
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* entry, gpointer data) {
                       auto* self = static_cast<DesktopGtk*>(data);
                       const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "ludora-id"));
                       if (self->tray_handler_ && id != nullptr) self->tray_handler_(id);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(tray_menu_), entry);
    gtk_widget_show(entry);
  }
  indicator_ = app_indicator_new(config_.identifier.c_str(), icon_file_.c_str(),
                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (indicator_ == nullptr) return Error{"cannot create tray icon"};
  app_indicator_set_menu(indicator_, GTK_MENU(tray_menu_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

// The code is stored at once. Removing the tray icon file and quitting the application are posted
// to the main queue, where GTK may be touched.
void DesktopGtk::exit(int code) {
  exit_code_.store(code);
  post([this]() {
    if (!icon_file_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(icon_file_, ignored);
    }
    if (app_ != nullptr) g_application_quit(G_APPLICATION(app_));
  });
}

}  // namespace

// Reads the process's own command line and skips the first entry, the program name. For example,
// "prog X y" checks only "X" and "y". Without the flag, or in a build without automation, the
// inspector variables are removed, so anything started afterwards no longer sees them.
bool settle_automation() {
  bool requested = false;
  if (automation_build) {
    // The whole command line as the kernel holds it: the program's arguments, NUL-separated.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    for (bool program = true; std::getline(in, argument, '\0'); program = false) {
      if (!program && argument == automation_flag) requested = true;
    }
  }
  if (!requested) {
    // With these set, any WebKitGTK program serves a remote inspector or a driver's session.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  return requested;
}

std::unique_ptr<Desktop> make_desktop(DesktopConfig config) { return std::make_unique<DesktopGtk>(std::move(config)); }

// Runs fn on a new thread with the given stack size and blocks until it finishes. The heap copy of
// fn is owned by the thread, or deleted here if the thread could not start.
Result<void> run_on_thread(std::size_t stack_bytes, std::function<void()> fn) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return Error{"pthread_attr_init"};
  if (pthread_attr_setstacksize(&attributes, stack_bytes) != 0) {
    pthread_attr_destroy(&attributes);
    return Error{"pthread_attr_setstacksize"};
  }
  auto* work = new std::function<void()>(std::move(fn));
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
        (*job)();
        return nullptr;
      },
      work);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    delete work;
    // pthread_create returns its error number instead of setting errno, so that number is what
    // gets described.
    return Error{std::strerror(started)};
  }
  pthread_join(thread, nullptr);
  return {};
}

// _exit skips atexit handlers, static destructors and stdio flushing, so both streams are flushed
// first to keep pending output.
void end_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

}  // namespace ludora::platform
