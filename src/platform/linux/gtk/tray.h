#pragma once
// The notification-area icon with its menu. AppIndicator takes its icon by file name, so the
// icon lives as a file of this process in the runtime folder while the tray exists.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/desktop.h"
#include "platform/linux/gtk/glib_handles.h"

namespace ludora::platform::gtk {

class Tray {
 public:
  Tray() = default;
  ~Tray() { remove_icon_file(); }
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  Result<void> create(const std::string& identifier, GdkPixbuf* icon, const std::filesystem::path& folder,
                      const std::vector<TrayItem>& items, std::function<void(std::string)> handler);
  void remove_icon_file();

 private:
  static void on_activate(GtkMenuItem* entry, gpointer self);

  std::filesystem::path icon_file_;
  Owned<AppIndicator> indicator_;
  Owned<GtkWidget> menu_;
  std::function<void(std::string)> handler_;
};

}  // namespace ludora::platform::gtk
