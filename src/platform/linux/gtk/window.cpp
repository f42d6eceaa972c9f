#include "platform/linux/gtk/window.h"

#include <cstdio>
#include <optional>

#include "platform/linux/gtk/glib_handles.h"
#include "platform/linux/gtk/main_queue.h"

namespace ludora::platform::gtk {

namespace {

Error gone() { return Error{"window not found"}; }

// The edge of the frameless window a press at (x, y) of a width × height view falls on.
std::optional<GdkWindowEdge> edge_at(double x, double y, int width, int height) {
  constexpr double band = 5;
  const bool left = x < band, right = x >= width - band;
  const bool top = y < band, bottom = y >= height - band;
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

// Whether the pointer at (x_root, y_root) has left the press by more than the desktop's drag
// threshold (gtk-dnd-drag-threshold).
bool past_threshold(GtkWidget* widget, const GdkEventButton& press, double x_root, double y_root) {
  return gtk_drag_check_threshold(widget, static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                                  static_cast<gint>(x_root), static_cast<gint>(y_root)) != FALSE;
}

}  // namespace

template <class Fn>
Result<void> GtkWindowHandle::act(Fn fn) {
  return MainQueue::instance().call([this, fn]() -> Result<void> {
    if (!alive()) return gone();
    fn(window_);
    return {};
  });
}

Result<bool> GtkWindowHandle::is_minimized() {
  return MainQueue::instance().call([this]() -> Result<bool> {
    if (!alive()) return gone();
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk == nullptr) return false;
    return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}
Result<void> GtkWindowHandle::minimize() {
  return act([](GtkWindow* w) { gtk_window_iconify(w); });
}
Result<void> GtkWindowHandle::unminimize() {
  return act([](GtkWindow* w) { gtk_window_deiconify(w); });
}
Result<bool> GtkWindowHandle::is_maximized() {
  return MainQueue::instance().call([this]() -> Result<bool> {
    if (!alive()) return gone();
    return gtk_window_is_maximized(window_) != FALSE;
  });
}
Result<void> GtkWindowHandle::maximize() {
  return act([](GtkWindow* w) { gtk_window_maximize(w); });
}
Result<void> GtkWindowHandle::unmaximize() {
  return act([](GtkWindow* w) { gtk_window_unmaximize(w); });
}
Result<void> GtkWindowHandle::center() {
  return act([](GtkWindow* w) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    GdkMonitor* monitor =
        gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  });
}
Result<void> GtkWindowHandle::show() {
  return act([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}
Result<void> GtkWindowHandle::set_focus() {
  return act([](GtkWindow* w) { gtk_window_present(w); });
}
Result<void> GtkWindowHandle::close() {
  return MainQueue::instance().call([this]() -> Result<void> {
    if (!alive()) return gone();
    gtk_widget_destroy(GTK_WIDGET(window_));  // the destroy handler forgets the window
    return {};
  });
}

void GtkWindowHandle::create(const PageViewSetup& setup, GdkPixbuf* icon) {
  PageViewEvents events;
  events.on_call = [this](std::string origin, std::string document, std::string body, Reply reply) {
    host_.deliver(PageMessage{spec_.label, std::move(origin), std::move(body), std::move(document)}, std::move(reply));
  };
  events.on_drag = [this]() { arm_move(); };
  events.on_close = [this]() {
    if (alive()) gtk_widget_destroy(GTK_WIDGET(window_));
  };
  events.on_quit = [this]() { host_.exit(0); };
  PageViewSetup own = setup;
  own.dark = spec_.dark;
  page_ = std::make_unique<PageView>(own, std::move(events));

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, spec_.title.c_str());
  gtk_window_set_decorated(window_, spec_.decorations);
  gtk_window_set_resizable(window_, spec_.resizable);
  gtk_window_set_default_size(window_, spec_.width, spec_.height);
  if (!spec_.resizable) gtk_widget_set_size_request(GTK_WIDGET(window_), spec_.width, spec_.height);
  if (spec_.min_width > 0 || spec_.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = spec_.min_width;
    geometry.min_height = spec_.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (spec_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (icon != nullptr) gtk_window_set_icon(window_, icon);
  if (spec_.background) {
    const auto& rgba = *spec_.background;
    page_->set_background(GdkRGBA{rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0});
    Owned<GtkCssProvider> css(gtk_css_provider_new());
    char rule[96];
    std::snprintf(rule, sizeof rule, "window { background-color: rgba(%u,%u,%u,%.3f); }", rgba[0], rgba[1], rgba[2],
                  rgba[3] / 255.0);
    gtk_css_provider_load_from_data(css.get(), rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }

  GtkWidget* view = page_->widget();
  gtk_container_add(GTK_CONTAINER(window_), view);
  gtk_widget_show(view);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(window_, "visibility-notify-event", G_CALLBACK(on_visibility), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_mapping), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(on_mapping), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);

  page_->load(spec_.url);
  if (spec_.visible) gtk_widget_show(GTK_WIDGET(window_));
}

// Inside a script message there is no current event: the move comes from the real press the
// view saw, and only while it is still held. As a desktop title bar does, it starts once the
// pointer has gone past the drag threshold; the message may come after the pointer already has.
void GtkWindowHandle::arm_move() {
  if (!alive() || !held_ || held_->button.button != 1) return;
  move_armed_ = true;
  if (past_threshold(GTK_WIDGET(window_), held_->button, pointer_x_root_, pointer_y_root_))
    begin_move(gtk_get_current_event_time());
}

// The window manager takes the pointer for the move, so the view never sees that button go up:
// it is given the release first, or it would take its next press for a second button of a held
// one, with no pointerdown for the page.
void GtkWindowHandle::begin_move(guint32 time) {
  move_armed_ = false;
  const HeldPress press = std::move(held_);
  const HeldPress release(gdk_event_copy(press.get()));
  release->type = GDK_BUTTON_RELEASE;
  release->button.state |= GDK_BUTTON1_MASK;
  gtk_main_do_event(release.get());
  const GdkEventButton& button = press->button;
  gtk_window_begin_move_drag(window_, static_cast<gint>(button.button), static_cast<gint>(button.x_root),
                             static_cast<gint>(button.y_root), time != GDK_CURRENT_TIME ? time : button.time);
}

gboolean GtkWindowHandle::on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  if (!self->held_) return FALSE;
  self->pointer_x_root_ = event->x_root;
  self->pointer_y_root_ = event->y_root;
  if (self->move_armed_ && past_threshold(GTK_WIDGET(self->window_), self->held_->button, event->x_root, event->y_root))
    self->begin_move(event->time);
  return FALSE;
}

gboolean GtkWindowHandle::on_button_press(GtkWidget* view, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  self->held_.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  self->move_armed_ = false;
  self->pointer_x_root_ = event->x_root;
  self->pointer_y_root_ = event->y_root;
  // The frameless window resizes from a thin band along its edges.
  if (event->button != 1 || !self->spec_.resizable || self->spec_.decorations ||
      gtk_window_is_maximized(self->window_)) {
    return FALSE;
  }
  const auto edge =
      edge_at(event->x, event->y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view));
  if (!edge) return FALSE;
  self->held_.reset();
  gtk_window_begin_resize_drag(self->window_, *edge, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

gboolean GtkWindowHandle::on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  self->held_.reset();
  self->move_armed_ = false;
  return FALSE;
}

// WebKit tells the page it is hidden only while the window is minimised or unmapped by GTK
// itself; a window covered by others, or unmapped by another program, would go on painting.
gboolean GtkWindowHandle::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  self->obscured_ = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  self->update_shown();
  return FALSE;
}

gboolean GtkWindowHandle::on_mapping(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  self->mapped_ = event->type == GDK_MAP;
  // A window mapped again is drawn whole before the server tells how much of it is covered.
  if (self->mapped_) self->obscured_ = false;
  self->update_shown();
  return FALSE;
}

gboolean GtkWindowHandle::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  self->iconified_ = (event->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
  self->update_shown();
  return FALSE;
}

void GtkWindowHandle::update_shown() {
  if (page_) page_->set_window_shown(mapped_ && !obscured_ && !iconified_);
}

// A close asked for by the window manager: windows close only when the program closes them; a
// window marked so ends the program instead.
gboolean GtkWindowHandle::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  if (self->spec_.close_ends_program) self->host_.exit(0);
  return TRUE;
}

void GtkWindowHandle::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWindowHandle*>(data);
  self->window_ = nullptr;
  self->page_->forget();
  self->held_.reset();
  self->move_armed_ = false;
  self->host_.window_gone();
}

}  // namespace ludora::platform::gtk
