/*
 * Copies a GTK window's icon, or else the first of GTK's default icons, into a TIconImage with its
 * layout fields and raw pixel bytes.
 */
#include "platform/system/window_icon.h"

#include "platform/ui/gtk_handles.h"

namespace kru {

bool ReadWindowIcon(TNativeWindow window, TIconImage& image) {
  GdkPixbuf* icon = window != nullptr ? gtk_window_get_icon(GtkWindowOf(window)) : nullptr;
  GList* defaults = nullptr;
  if (icon == nullptr) {
    defaults = gtk_window_get_default_icon_list();
    // Only the list cells are freed at the end; the pixbuf itself is not released here.
    if (defaults != nullptr) icon = GDK_PIXBUF(defaults->data);
  }
  const bool found = icon != nullptr;
  if (found) {
    image.Width = gdk_pixbuf_get_width(icon);
    image.Height = gdk_pixbuf_get_height(icon);
    image.RowStride = gdk_pixbuf_get_rowstride(icon);
    image.HasAlpha = gdk_pixbuf_get_has_alpha(icon);
    image.BitsPerSample = gdk_pixbuf_get_bits_per_sample(icon);
    image.Channels = gdk_pixbuf_get_n_channels(icon);
    guint length = 0;
    const guint8* pixels = gdk_pixbuf_get_pixels_with_length(icon, &length);
    // The pixels are copied, so the image does not depend on the pixbuf's lifetime; `length` is
    // the whole buffer, row padding included.
    image.Pixels.assign(reinterpret_cast<const char*>(pixels), length);
  }
  g_list_free(defaults);
  return found;
}

}  // namespace kru
