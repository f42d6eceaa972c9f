#pragma once
// The question put to the member when a window's page keeps stopping: load it again, or end the
// program.
#include <gtk/gtk.h>

#include <functional>

namespace ludora::platform::gtk {

class PageStoppedDialog {
 public:
  PageStoppedDialog() = default;
  ~PageStoppedDialog() { close(); }
  PageStoppedDialog(const PageStoppedDialog&) = delete;
  PageStoppedDialog& operator=(const PageStoppedDialog&) = delete;

  // Shows the question over parent, once at a time; choice gets true for "重新加载" (also when
  // the dialog is dismissed) and false for "退出程序".
  void ask(GtkWindow* parent, std::function<void(bool reload)> choice);
  void close();

 private:
  static void on_response(GtkDialog*, gint response, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkWidget* dialog_ = nullptr;
  std::function<void(bool)> choice_;
};

}  // namespace ludora::platform::gtk
