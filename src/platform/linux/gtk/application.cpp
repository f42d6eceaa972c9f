// The desktop shell on GTK 3 and WebKitGTK 4.1: the application with its single-instance guard,
// the web context and its windows, and automation for the builds that allow it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "automation_build.h"
#include "platform/desktop.h"
#include "platform/linux/gtk/glib_handles.h"
#include "platform/linux/gtk/instance_lock.h"
#include "platform/linux/gtk/main_queue.h"
#include "platform/linux/gtk/page_view.h"
#include "platform/linux/gtk/rendering_mode.h"
#include "platform/linux/gtk/tray.h"
#include "platform/linux/gtk/uri_scheme.h"
#include "platform/linux/gtk/window.h"

namespace ludora::platform {

namespace {

using gtk::MainQueue;
using gtk::Owned;

// A pattern of the content filter that matches text itself, as a JSON string's content.
std::string url_filter_literal(std::string_view text) {
  // Each regex metacharacter gets two backslash characters, because the text is spliced into a
  // JSON string that turns them into one. For "a.b" the JSON holds a\\.b, and the filter sees
  // a\.b.
  std::string out;
  for (char c : text) {
    if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) out += "\\\\";
    out += c;
  }
  return out;
}

// Serves as the platform desktop, its window registry and the host of its windows. Window lookups,
// page calls and evaluations are posted onto the GTK main thread through MainQueue, where windows_
// is read and changed.
class DesktopGtk final : public Desktop, public WindowSystem, public gtk::WindowHost {
 public:
  explicit DesktopGtk(DesktopConfig config)
      : config_(std::move(config)), scheme_(config_.scheme, config_.own_origin, config_.assets) {}

  Result<int> run(int argc, char** argv) override;
  void post(std::function<void()> fn) override { MainQueue::instance().post(std::move(fn)); }
  void call(std::string label, std::string document, PageCall call, EvalDone done) override;
  void call_everywhere(PageCall call) override;
  void evaluate(std::string label, std::string document, std::string script, EvalDone done) override;
  WindowSystem& windows() override { return *this; }
  Result<void> create_tray(std::vector<TrayItem> items, std::function<void(std::string)> handler) override;
  void exit(int code) override;

  Window* window(std::string_view label) override {
    // The lookup runs on the main queue, because windows_ belongs to the main thread.
    return MainQueue::instance().call([this, label]() -> Window* {
      gtk::GtkWindowHandle* handle = find(label);
      return handle;
    });
  }

  void deliver(PageMessage message, Reply reply) override {
    if (config_.on_message) config_.on_message(std::move(message), std::move(reply));
  }
  // Closed windows stay in windows_ but no longer count as alive. The shell exits with 0 only once
  // none of them is alive.
  void window_gone() override {
    for (auto& handle : windows_) {
      if (handle->alive()) return;
    }
    exit(0);  // the last window closed: the shell's default is to end
  }

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);

  bool automated() const { return automation_build && config_.automation; }
  // Returns the first live window with that label; a closed window with the same label is passed
  // over.
  gtk::GtkWindowHandle* find(std::string_view label) {
    for (auto& handle : windows_) {
      if (handle->spec().label == label && handle->alive()) return handle.get();
    }
    return nullptr;
  }
  Result<std::filesystem::path> runtime_folder() const {
    return config_.runtime_dir.empty() ? gtk::InstanceLock::default_folder(config_.identifier)
                                       : Result<std::filesystem::path>(config_.runtime_dir);
  }
  // False when another instance holds the guard and has been handed our launch.
  bool guard_instance(int argc, char** argv);
  void start();
  Result<void> load_icon();
  void create_windows(WebKitUserContentFilter* filter);
  // A second launch is handled once the windows exist.
  void second_instance(gtk::Handover handover) {
    if (windows_.empty()) {
      early_launches_.push_back(std::move(handover));
    } else if (config_.on_second_instance) {
      config_.on_second_instance(std::move(handover.args), std::move(handover.cwd));
    }
  }

  DesktopConfig config_;
  gtk::PageScheme scheme_;
  Owned<GtkApplication> app_;
  Owned<WebKitWebContext> context_;
  std::vector<std::unique_ptr<gtk::GtkWindowHandle>> windows_;
  std::unique_ptr<gtk::InstanceLock> lock_;
  Owned<GdkPixbuf> icon_;
  gtk::Tray tray_;
  // exit stores it before posting the quit, and run reads it after the main loop returns.
  std::atomic<int> exit_code_{0};
  // The local command-line signal may come more than once, but start runs its setup only the first
  // time.
  bool started_ = false;
  std::optional<std::string> start_error_;
  std::vector<gtk::Handover> early_launches_;
  // A cursor into windows_: each window is given to a driver at most once, in creation order.
  std::size_t views_handed_to_driver_ = 0;
};

Result<void> DesktopGtk::load_icon() {
  // No icon bytes means no icon, and that is not an error.
  if (config_.icon_png.empty()) return {};
  Owned<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  gtk::ErrorSlot error;
  if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(config_.icon_png.data()),
                               config_.icon_png.size(), error.out()) ||
      !gdk_pixbuf_loader_close(loader.get(), error.out())) {
    return Error{"icon: " + error.text("unreadable")};
  }
  // The pixbuf belongs to the loader, which is released at the end of scope, so a reference of our
  // own is taken.
  icon_.reset(GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader.get()))));
  return {};
}

void DesktopGtk::start() {
  if (started_) return;
  started_ = true;
  gtk::begin_rendering_probe();
  if (config_.on_start) {
    // If on_start fails, its error is kept and the application quits, so run returns that error. A
    // failed icon, by contrast, is only logged.
    if (auto ready = config_.on_start(); !ready) {
      start_error_ = ready.error();
      g_application_quit(G_APPLICATION(app_.get()));
      return;
    }
  }
  if (auto icon = load_icon(); !icon) std::fprintf(stderr, "%s\n", icon.error().c_str());
  if (icon_) gtk_window_set_default_icon(icon_.get());

  Owned<WebKitWebsiteDataManager> data(
      webkit_website_data_manager_new("base-data-directory", (config_.web_data_dir / "data").c_str(),
                                      "base-cache-directory", (config_.web_data_dir / "cache").c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  scheme_.register_on(context_.get());
  if (automated()) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // Frames inside the app's pages load only the app's own pages. Without the filter no window
  // is created: the program does not start.
  const std::string rules = R"([
    {"trigger": {"url-filter": ".*", "resource-type": ["document"], "load-context": ["child-frame"]},
     "action": {"type": "block"}},
    {"trigger": {"url-filter": "^)" +
                            url_filter_literal(config_.own_origin) + R"(/", "resource-type": ["document"],
                 "load-context": ["child-frame"]},
     "action": {"type": "ignore-previous-rules"}}])";
  // This creation reference is not released here; the completion callback adopts it into an Owned
  // and drops it there.
  auto* store = webkit_user_content_filter_store_new((config_.web_data_dir / "filters").c_str());
  Owned<GBytes, &g_bytes_unref> source(g_bytes_new(rules.data(), rules.size()));
  webkit_user_content_filter_store_save(
      store, "frames", source.get(), nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        Owned<WebKitUserContentFilterStore> store(WEBKIT_USER_CONTENT_FILTER_STORE(object));
        auto* self = static_cast<DesktopGtk*>(data);
        gtk::ErrorSlot error;
        Owned<WebKitUserContentFilter, &webkit_user_content_filter_unref> filter(
            webkit_user_content_filter_store_save_finish(store.get(), result, error.out()));
        // If the filter fails to compile, no window is created and run reports the error.
        if (!filter) {
          self->start_error_ = "frame filter: " + error.text("not compiled");
          g_application_quit(G_APPLICATION(self->app_.get()));
          return;
        }
        self->create_windows(filter.get());
      },
      this);
}

void DesktopGtk::create_windows(WebKitUserContentFilter* filter) {
  gtk::PageViewSetup setup;
  setup.context = context_.get();
  setup.frame_filter = filter;
  setup.own_origin = scheme_.own_origin();
  setup.own_origin_script = config_.own_origin_script;
  setup.automated = automated();
  // Adding each window to the GtkApplication ties the application's lifetime to it.
  for (const auto& spec : config_.windows) {
    windows_.push_back(std::make_unique<gtk::GtkWindowHandle>(*this, spec));
    windows_.back()->create(setup, icon_.get());
    gtk_application_add_window(app_.get(), windows_.back()->gtk_window());
  }
  // on_ready is posted before the early launches, so it runs before any of them are replayed. Each
  // handover is captured by copy because the list is cleared right after.
  if (config_.on_ready) post([this]() { config_.on_ready(); });
  for (auto& handover : early_launches_) post([this, handover]() { second_instance(handover); });
  early_launches_.clear();
}

void DesktopGtk::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  // Sets the browser name this session reports to the WebDriver client.
  webkit_application_info_set_name(info, automation_browser_name);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// The driver's browsing contexts are the program's own windows, each handed out once.
WebKitWebView* DesktopGtk::on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // For example, with windows [A closed, B open], the first request skips A and returns B, leaving
  // the cursor at 2; every later request gets nullptr.
  auto* self = static_cast<DesktopGtk*>(data);
  while (self->views_handed_to_driver_ < self->windows_.size()) {
    auto& handle = self->windows_[self->views_handed_to_driver_++];
    if (handle->alive()) return WEBKIT_WEB_VIEW(handle->page()->widget());
  }
  return nullptr;
}

int DesktopGtk::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<DesktopGtk*>(data);
  // The first instance's own command line starts the shell. Command lines forwarded over the bus
  // by later launches become handovers.
  if (!g_application_command_line_get_is_remote(line)) {
    self->start();
    return 0;
  }
  gtk::Handover handover;
  gint argc = 0;
  Owned<gchar*, &g_strfreev> argv(g_application_command_line_get_arguments(line, &argc));
  for (gint i = 0; i < argc; ++i) handover.args.emplace_back(argv.get()[i]);
  const gchar* cwd = g_application_command_line_get_cwd(line);
  handover.cwd = cwd != nullptr ? cwd : "";
  self->second_instance(std::move(handover));
  return 0;
}

bool DesktopGtk::guard_instance(int argc, char** argv) {
  // A lock of our own as well as the bus, so that one instance holds also where no bus can be
  // had (or where one instance has a bus and the other does not).
  gtk::Handover here;
  for (int i = 0; i < argc; ++i) here.args.emplace_back(argv[i]);
  if (gtk::GText cwd{g_get_current_dir()}) here.cwd = cwd.get();
  auto folder = runtime_folder();
  // Without a runtime folder, or when the lock cannot be checked, the program runs unguarded; this
  // is only logged.
  if (!folder) return true;
  std::filesystem::create_directories(folder.value());
  lock_ = std::make_unique<gtk::InstanceLock>(folder.value(), config_.identifier);
  auto held = lock_->acquire();
  if (!held) {
    std::fprintf(stderr, "instance guard: %s\n", held.error().c_str());
    return true;
  }
  // Another process holds the lock: our arguments and working directory are passed to it, and this
  // launch ends.
  if (!held.value()) {
    if (auto sent = lock_->hand_over(here); !sent) std::fprintf(stderr, "hand-over: %s\n", sent.error().c_str());
    return false;
  }
  // The lock holder accepts later launches through the lock as well as over the bus.
  auto listening = lock_->listen([this](gtk::Handover handover) { second_instance(std::move(handover)); });
  if (!listening) std::fprintf(stderr, "instance guard: %s\n", listening.error().c_str());
  return true;
}

Result<int> DesktopGtk::run(int argc, char** argv) {
  // The current thread is adopted first, so that post and MainQueue::call have a thread to run on.
  MainQueue::instance().adopt_current_thread();
  // GApplication ids need two dot-separated elements; the identifier keys the second.
  std::string app_id = "app." + config_.identifier;
  // An identifier that makes an invalid id falls back to a fixed one, so distinct identifiers may
  // share that fallback.
  if (!g_application_id_is_valid(app_id.c_str())) app_id = "app.ludora";
  app_.reset(gtk_application_new(app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  GApplication* app = G_APPLICATION(app_.get());
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), this);

  gtk::ErrorSlot ignored;
  // When registration fails, for example without a session bus, the error is ignored and the file
  // lock alone guards the instance.
  const bool registered = g_application_register(app, nullptr, ignored.out()) != FALSE;
  if (registered && g_application_get_is_remote(app)) {
    g_application_run(app, argc, argv);  // the running instance gets our command line
    return 0;
  }
  if (!guard_instance(argc, argv)) return 0;

  // The hold keeps the application running while there are no windows yet, since those are created
  // after the asynchronous filter compiles.
  g_application_hold(app);
  g_application_run(app, argc, argv);
  if (start_error_) return Error{*start_error_};
  return exit_code_.load();
}

void DesktopGtk::call(std::string label, std::string document, PageCall call, EvalDone done) {
  post([this, label = std::move(label), document = std::move(document), call = std::move(call),
        done = std::move(done)]() mutable {
    // The lookup happens on the main thread when the posted task runs. A window missing by then is
    // reported to done, if there is one.
    if (gtk::GtkWindowHandle* handle = find(label)) {
      handle->page()->call(std::move(call), std::move(document), std::move(done));
    } else if (done) {
      done(Error{"window not found"});
    }
  });
}

void DesktopGtk::call_everywhere(PageCall call) {
  post([this, call = std::move(call)]() {
    for (auto& handle : windows_) {
      // Only live windows showing the app's own origin receive the call, with no document
      // restriction and no completion.
      if (handle->alive() && handle->page()->own()) handle->page()->call(call, {}, nullptr);
    }
  });
}

void DesktopGtk::evaluate(std::string label, std::string document, std::string script, EvalDone done) {
  post([this, label = std::move(label), document = std::move(document), script = std::move(script),
        done = std::move(done)]() mutable {
    if (gtk::GtkWindowHandle* handle = find(label)) {
      handle->page()->evaluate(script, document, std::move(done));
    } else if (done) {
      done(Error{"window not found"});
    }
  });
}

Result<void> DesktopGtk::create_tray(std::vector<TrayItem> items, std::function<void(std::string)> handler) {
  auto folder = runtime_folder();
  // The tray needs the runtime folder, which is also where the tray's icon file lives.
  if (!folder) return Error{folder.error()};
  return tray_.create(config_.identifier, icon_.get(), folder.value(), items, std::move(handler));
}

void DesktopGtk::exit(int code) {
  // The code is stored at once. Removing the tray icon file and quitting happen on the main
  // thread.
  exit_code_.store(code);
  post([this]() {
    tray_.remove_icon_file();
    if (app_) g_application_quit(G_APPLICATION(app_.get()));
  });
}

}  // namespace

std::unique_ptr<Desktop> make_desktop(DesktopConfig config) { return std::make_unique<DesktopGtk>(std::move(config)); }

bool settle_automation() {
  bool requested = false;
  if (automation_build) {
    // The whole command line as the kernel holds it: the program, then its arguments, NUL-separated.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    // The first NUL-separated field is the program and is never taken as the flag. For
    // "prog\0--x\0" plus the flag, requested becomes true.
    for (bool program = true; std::getline(in, argument, '\0'); program = false) {
      if (!program && argument == automation_flag) requested = true;
    }
  }
  // In builds without automation, or without the flag, these variables are always removed.
  if (!requested) {
    // With these set, any WebKitGTK program serves a remote inspector or a driver's session.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  return requested;
}

}  // namespace ludora::platform
