/*
 * Sets up the notification-area icon: writes the given pixbuf as a PNG into the folder, builds a
 * GTK menu whose entries carry their item ids, and hands both to an AppIndicator. Activating an
 * entry passes its id to the stored handler. The icon file is removed again when the Tray is
 * destroyed.
 */
#include "platform/linux/gtk/tray.h"

#include "platform/linux/tray_icon_file.h"

namespace ludora::platform::gtk {

Result<void> Tray::create(const std::string& identifier, GdkPixbuf* icon, const std::filesystem::path& folder,
                          const std::vector<TrayItem>& items, std::function<void(std::string)> handler) {
  if (icon == nullptr) return Error{"no default window icon"};
  remove_stale_tray_icons(folder, identifier);
  icon_file_ = tray_icon_file(folder, identifier);
  ErrorSlot error;
  if (!gdk_pixbuf_save(icon, icon_file_.c_str(), "png", error.out(), nullptr)) {
    return Error{error.text("cannot write tray icon")};
  }
  handler_ = std::move(handler);
  // g_object_ref_sink takes the menu's floating reference, so menu_ holds it.
  menu_.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  for (const auto& item : items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    // The id string is freed together with the entry.
    g_object_set_data_full(G_OBJECT(entry), "ludora-id", g_strdup(item.id.c_str()), g_free);
    // The Tray is the signal's data, so it must outlive the menu.
    g_signal_connect(entry, "activate", G_CALLBACK(on_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), entry);
    gtk_widget_show(entry);
  }
  // The PNG must already be written here, because the indicator is given its file name, not the
  // pixbuf.
  indicator_.reset(
      app_indicator_new(identifier.c_str(), icon_file_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  if (!indicator_) return Error{"cannot create tray icon"};
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu_.get()));
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

void Tray::on_activate(GtkMenuItem* entry, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "ludora-id"));
  if (self->handler_ && id != nullptr) self->handler_(id);
}

void Tray::remove_icon_file() {
  if (icon_file_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(icon_file_, ignored);
}

}  // namespace ludora::platform::gtk
