/*
 * Shows one modal dialog at a time and reports the answer once: on_response takes the callback,
 * destroys the dialog, then calls it, while on_destroy clears the widget and callback whenever the
 * dialog goes.
 */
#include "platform/linux/gtk/page_stopped_dialog.h"

#include <utility>

namespace ludora::platform::gtk {

namespace {

enum Choice : gint { reload_page = 1, quit_program = 2 };

}  // namespace

void PageStoppedDialog::ask(GtkWindow* parent, std::function<void(bool reload)> choice) {
  // A second ask while one is shown is ignored, and its choice is never called.
  if (dialog_ != nullptr) return;
  choice_ = std::move(choice);
  dialog_ =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "页面已停止工作");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_),
                                           "页面接连意外停止，可以重新加载页面或退出程序。");
  if (parent != nullptr) gtk_window_set_title(GTK_WINDOW(dialog_), gtk_window_get_title(parent));
  gtk_dialog_add_buttons(GTK_DIALOG(dialog_), "退出程序", quit_program, "重新加载", reload_page, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), reload_page);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog_), reload_page));
  g_signal_connect(dialog_, "response", G_CALLBACK(on_response), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(on_destroy), this);
  gtk_widget_show(dialog_);
  gtk_window_present(GTK_WINDOW(dialog_));
}

void PageStoppedDialog::close() {
  if (dialog_ != nullptr) gtk_widget_destroy(dialog_);  // the destroy handler forgets it
}

void PageStoppedDialog::on_response(GtkDialog*, gint response, gpointer data) {
  auto* self = static_cast<PageStoppedDialog*>(data);
  // Taken out first because close runs on_destroy, which clears choice_. Any response but
  // quit_program, such as a dismissal, means reload.
  auto choice = std::move(self->choice_);
  self->choice_ = nullptr;
  self->close();
  if (choice) choice(response != quit_program);
}

// Also runs when the parent takes the dialog down, so the choice is dropped uncalled.
void PageStoppedDialog::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<PageStoppedDialog*>(data);
  self->dialog_ = nullptr;
  self->choice_ = nullptr;
}

}  // namespace ludora::platform::gtk
