#pragma once
// One top-level window holding a page view: the window operations the program asks for, and
// the frameless window's move from its drag region and resize from its edges.
#include <gtk/gtk.h>

#include <memory>

#include "platform/desktop.h"
#include "platform/linux/gtk/glib_handles.h"
#include "platform/linux/gtk/page_view.h"

namespace ludora::platform::gtk {

// What a window needs of the application that holds it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void deliver(PageMessage message, Reply reply) = 0;
  virtual void window_gone() = 0;
  virtual void exit(int code) = 0;
};

class GtkWindowHandle final : public Window {
 public:
  GtkWindowHandle(WindowHost& host, WindowSpec spec) : host_(host), spec_(std::move(spec)) {}

  Result<bool> is_minimized() override;
  Result<void> minimize() override;
  Result<void> unminimize() override;
  Result<bool> is_maximized() override;
  Result<void> maximize() override;
  Result<void> unmaximize() override;
  Result<void> center() override;
  Result<void> show() override;
  Result<void> set_focus() override;
  Result<void> close() override;

  // Main thread: builds the window and its view and starts loading the page.
  void create(const PageViewSetup& setup, GdkPixbuf* icon);
  bool alive() const { return window_ != nullptr; }
  const WindowSpec& spec() const { return spec_; }
  GtkWindow* gtk_window() const { return window_; }
  PageView* page() const { return page_.get(); }

 private:
  // A copy of the view's latest button press, while it is held.
  using HeldPress = Owned<GdkEvent, &gdk_event_free>;

  template <class Fn>
  Result<void> act(Fn fn);
  void arm_move();
  void begin_move(guint32 time);

  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self);
  static gboolean on_mapping(GtkWidget*, GdkEvent* event, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  // Tells the page whether the window shows any of it.
  void update_shown();

  WindowHost& host_;
  WindowSpec spec_;
  GtkWindow* window_ = nullptr;  // owned by GTK's list of top-level windows until destroyed
  std::unique_ptr<PageView> page_;
  HeldPress held_;
  // The page asked to move the window by the held press: the move starts once the pointer
  // has gone past the drag threshold, so a press that stays put is a click.
  bool move_armed_ = false;
  double pointer_x_root_ = 0, pointer_y_root_ = 0;  // the latest motion while the press is held
  bool mapped_ = false;                             // as the X server has it (another program may unmap the window)
  bool obscured_ = false;                           // wholly covered by other windows
  bool iconified_ = false;
};

}  // namespace ludora::platform::gtk
