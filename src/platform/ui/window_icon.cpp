/*
 * Decodes each in-memory image with GdkPixbuf's format-sniffing loader. The decoded list becomes
 * the default icon for later windows and the icon of the given window.
 */
#include "platform/ui/window_icon.h"

#include "platform/ui/gtk_handles.h"

namespace kru {

namespace {

// Returns a pixbuf the caller owns, or null. The loader is closed on both paths before it is
// released.
GdkPixbuf* LoadImage(const std::vector<std::uint8_t>& image) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, image.data(), image.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The pixbuf belongs to the loader, so a reference is taken to keep it alive past the unref
    // below.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

bool SetApplicationIcon(TNativeWindow handle,
                        const std::vector<std::vector<std::uint8_t>>& images) {
  GtkWindow* window = GtkWindowOf(handle);
  GList* icons = nullptr;
  for (const auto& image : images) {
    // Empty images and images the loader rejects are skipped.
    if (GdkPixbuf* pixbuf = image.empty() ? nullptr : LoadImage(image)) {
      icons = g_list_append(icons, pixbuf);
    }
  }
  if (!icons) return false;
  gtk_window_set_default_icon_list(icons);
  // A null handle sets only the default icon list.
  if (window) gtk_window_set_icon_list(window, icons);
  // GTK keeps its own references to the icons, so the list and our references are freed here.
  g_list_free_full(icons, g_object_unref);
  return true;
}

}  // namespace kru
