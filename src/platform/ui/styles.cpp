#include "platform/ui/styles.h"

#include <gtk/gtk.h>

#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/gtk_handles.h"

namespace kru {

namespace {

constexpr char kStyledWindowKey[] = "kru-styled-window";
constexpr char kStyleTitleBarKey[] = "kru-style-title-bar";

// Below the application priority, so that a colour a window sets for itself (the installer
// popup's) still wins over the style; above the theme and the desktop settings.
constexpr guint kStylePriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1;

GtkCssProvider* ActiveProvider = nullptr;
bool Styled = false;

void SetOrResetSetting(const char* name, bool set, gboolean value) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  if (set) {
    g_object_set(settings, name, value, nullptr);
  } else {
    // Follows the desktop's value again, also when it changes later.
    gtk_settings_reset_property(settings, name);
  }
}

bool WantsOwnTitleBar(GtkWindow* window) {
  return Styled && gtk_window_get_decorated(window) &&
         gtk_window_get_type_hint(window) != GDK_WINDOW_TYPE_HINT_SPLASHSCREEN;
}

void SwapTitleBar(GtkWindow* window, GtkWidget* titleBar) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (!gtk_widget_get_realized(widget)) {
    gtk_window_set_titlebar(window, titleBar);
    return;
  }
  // The toolkit chooses between its own title bar and the window manager's frame when the
  // native window is made, so the window is made anew where it was.
  const bool visible = gtk_widget_get_visible(widget);
  const bool maximized = gtk_window_is_maximized(window);
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &width, &height);
  // The size the toolkit reports for a window with its own title bar holds the borders the
  // style draws around it; the content keeps its own size across the change.
  if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
      content != nullptr && gtk_widget_get_mapped(content)) {
    width = gtk_widget_get_allocated_width(content);
    height = gtk_widget_get_allocated_height(content);
  }
  gtk_widget_hide(widget);
  gtk_widget_unrealize(widget);
  gtk_window_set_titlebar(window, titleBar);
  gtk_window_resize(window, width, height);
  gtk_window_move(window, x, y);
  if (visible) {
    gtk_widget_show(widget);
    if (maximized) gtk_window_maximize(window);
  }
}

guint PendingUpdate = 0;

// A window that exists on screen changes its title bar from the main loop, never inside the
// call that switched the style (a page's call, for one, runs inside the browser's handler).
void UpdateTitleBar(GtkWindow* window, bool now);

gboolean UpdateShownTitleBars(gpointer) {
  PendingUpdate = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (g_object_get_data(G_OBJECT(window), kStyledWindowKey)) UpdateTitleBar(window, true);
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

void UpdateTitleBar(GtkWindow* window, bool now) {
  GtkWidget* current = gtk_window_get_titlebar(window);
  const bool ours = current != nullptr && g_object_get_data(G_OBJECT(current), kStyleTitleBarKey);
  // A window that loses its frame later (full screen, no border) keeps the bar, which the
  // toolkit then hides, so that its native window is not made anew for that.
  const bool wanted = Styled;
  if (wanted ? current != nullptr || !WantsOwnTitleBar(window) : !ours) return;
  if (!now && gtk_widget_get_realized(GTK_WIDGET(window))) {
    if (PendingUpdate == 0) PendingUpdate = g_idle_add(UpdateShownTitleBars, nullptr);
    return;
  }
  if (!wanted) {
    SwapTitleBar(window, nullptr);
    return;
  }
  GtkWidget* bar = gtk_header_bar_new();
  g_object_set_data(G_OBJECT(bar), kStyleTitleBarKey, GINT_TO_POINTER(1));
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  // The toolkit keeps the caption of a window's header bar and the window's title alike.
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), gtk_window_get_title(window));
  gtk_widget_show(bar);
  SwapTitleBar(window, bar);
}

}  // namespace

void ApplyStyleLook(const TStyleLook* look) {
  Styled = look != nullptr;
  if (!Application.Initialize()) return;
  GdkScreen* screen = gdk_screen_get_default();
  if (look != nullptr) {
    if (ActiveProvider == nullptr) {
      ActiveProvider = gtk_css_provider_new();
      gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(ActiveProvider),
                                                kStylePriority);
    }
    gtk_css_provider_load_from_data(ActiveProvider, look->Sheet.c_str(), -1, nullptr);
  } else if (ActiveProvider != nullptr) {
    gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(ActiveProvider));
    g_clear_object(&ActiveProvider);
  }
  // The page's prefers-color-scheme follows this preference.
  SetOrResetSetting("gtk-application-prefer-dark-theme", Styled, look && look->Dark);
  // File dialogs then carry their title in a header bar too.
  SetOrResetSetting("gtk-dialogs-use-header", Styled, TRUE);

  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (g_object_get_data(G_OBJECT(window), kStyledWindowKey)) UpdateTitleBar(window, false);
  }
  g_list_free(windows);
}

void PrepareWindowForStyle(TNativeWindow handle) {
  GtkWindow* window = GtkWindowOf(handle);
  g_object_set_data(G_OBJECT(window), kStyledWindowKey, GINT_TO_POINTER(1));
  UpdateTitleBar(window, false);
}

std::string RenderStylePreviewPng(const TStyleLook& look, const std::string& caption, int width,
                                  int height) {
  if (!Application.Initialize()) throw std::runtime_error("Drawing a preview needs a display");
  GdkScreen* screen = gdk_screen_get_default();
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, look.Sheet.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider), kStylePriority);
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-application-prefer-dark-theme", look.Dark, nullptr);

  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* frame = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(frame), "kru-sample-frame");
  gtk_widget_set_size_request(frame, width, height);
  GtkWidget* bar = gtk_header_bar_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "titlebar");
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), caption.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  GtkWidget* body = gtk_fixed_new();
  gtk_widget_set_vexpand(body, TRUE);
  gtk_box_pack_start(GTK_BOX(frame), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(frame), body, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), frame);

  // The buttons are 75 x 25, at 30 and 110 from the left and 45 above the bottom edge.
  GtkWidget* buttons[] = {gtk_button_new_with_label("OK"), gtk_button_new_with_label("Cancel")};
  for (GtkWidget* button : buttons) gtk_widget_set_size_request(button, 75, 25);
  // The layout is made at once rather than at the next frame: nothing here waits for one.
  gtk_widget_show_all(window);
  gtk_container_check_resize(GTK_CONTAINER(window));
  GtkAllocation barBox;
  gtk_widget_get_allocation(bar, &barBox);
  const int top = height - 45 - (barBox.y + barBox.height);
  gtk_fixed_put(GTK_FIXED(body), buttons[0], 30, top);
  gtk_fixed_put(GTK_FIXED(body), buttons[1], 110, top);
  gtk_widget_show_all(window);
  gtk_container_check_resize(GTK_CONTAINER(window));

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(window, cr);
  cairo_destroy(cr);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);

  gtk_widget_destroy(window);
  gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider));
  g_object_unref(provider);
  gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
  return png;
}

}  // namespace kru
