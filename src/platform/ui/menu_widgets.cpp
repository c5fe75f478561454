/*
 * Builds GTK menu items in the classic desktop form and keeps their images and keyboard shortcuts.
 * NewMenuItem makes an item whose caption goes through SetCaption and MenuMnemonicCaption, with an
 * optional image from TMenuImageCache. The cache decodes the bytes with a GdkPixbuf loader, and
 * SizePrepared picks the size to decode at. ImageLayout swaps a plain label for an
 * image-plus-label box and records both widgets on the item, which lets UpdateMenuItem change the
 * caption, state and image later. TMenuShortcuts hangs accelerators on items through one
 * accelerator group per window, and MenuItemSubmenu gives an item its submenu.
 */
#include "platform/ui/menu_widgets.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kru {

namespace {

// Captions beyond this many characters are cut on the screen; a menu is no place for more,
// and laying out megabytes of text would stall the window.
constexpr glong kMaxShownCaption = 1000;
// Side of the image square in logical pixels; the cache multiplies it by the scale, and the image
// widget requests it unscaled.
constexpr int kImageSize = 16;

// Object-data keys that ImageLayout sets on an item; UpdateMenuItem finds the image widget and the
// boxed label through them.
constexpr char kImageKey[] = "kru-menu-image";
constexpr char kLabelKey[] = "kru-menu-label";

// Invalid UTF-8 is repaired before anything counts characters. The cut is made on the raw caption,
// so "&" counts as a character: a 1500-character caption shows its first 1000 characters and "…".
void SetCaption(GtkWidget* label, const std::string& caption) {
  std::string shown = caption;
  if (!g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(shown.data(), static_cast<gssize>(shown.size()));
    shown = valid;
    g_free(valid);
  }
  if (g_utf8_strlen(shown.c_str(), -1) > kMaxShownCaption) {
    gchar* cut = g_utf8_substring(shown.c_str(), 0, kMaxShownCaption);
    shown = std::string(cut) + "\u2026";
    g_free(cut);
  }
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), MenuMnemonicCaption(shown).c_str());
}

// An image that does not decode leaves the item's image as it was.
void SetImage(GtkWidget* image, cairo_surface_t* surface) {
  if (surface != nullptr) gtk_image_set_from_surface(GTK_IMAGE(image), surface);
}

// An image is decoded whole before it is scaled (SVG aside, which is drawn at the size asked
// for): one of more pixels than this is refused, however small its file.
constexpr gint64 kMaxImagePixels = 4096 * 4096;

// Size is the side of the square in device pixels (16 at scale 1, 32 at scale 2). SizePrepared
// sets Refused, and Surface reads it afterwards.
struct TImageSize {
  int Size;
  bool Refused = false;
};

void SizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* want = static_cast<TImageSize*>(data);
  // With a non-positive size nothing is set, so the loader keeps its own size.
  if (width <= 0 || height <= 0) return;
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  gchar* name = format != nullptr ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool drawnAtSize = g_strcmp0(name, "svg") == 0;
  g_free(name);
  // For example, 5000 by 4000 is 20,000,000 pixels, more than 16,777,216, and is refused; an SVG
  // of that size is scaled instead.
  if (!drawnAtSize && static_cast<gint64>(width) * height > kMaxImagePixels) {
    // A size of 0 tells the decoder to stop before it allocates the image.
    want->Refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // Fit into the square, keeping the proportions.
  const int size = want->Size;
  // The smaller ratio wins, and each side is rounded and kept at least 1. For example, 64 by 32
  // into 16 gives a factor of 0.25 and 16 by 8, and 1 by 1000 gives 1 by 16.
  const double factor =
      std::min(static_cast<double>(size) / width, static_cast<double>(size) / height);
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * factor + 0.5)),
                             std::max(1, static_cast<int>(height * factor + 0.5)));
}

// Puts an image in front of the item's label; returns the image widget.
GtkWidget* ImageLayout(GtkWidget* item) {
  // The label is referenced while it is out of the item, so removing it does not drop its last
  // reference; the box then holds it.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  g_object_ref(label);
  gtk_container_remove(GTK_CONTAINER(item), label);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* picture = gtk_image_new();
  gtk_widget_set_size_request(picture, kImageSize, kImageSize);
  gtk_box_pack_start(GTK_BOX(box), picture, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  g_object_unref(label);
  gtk_container_add(GTK_CONTAINER(item), box);
  gtk_widget_show_all(box);
  g_object_set_data(G_OBJECT(item), kImageKey, picture);
  g_object_set_data(G_OBJECT(item), kLabelKey, label);
  return picture;
}

}  // namespace

// "&&" gives "&", "&" before a character gives "_", and "_" is doubled so GTK shows it. A lone "&"
// at the end is dropped. For example, "Save && &Exit_now" becomes "Save & _Exit__now".
std::string MenuMnemonicCaption(std::string_view caption) {
  std::string out;
  out.reserve(caption.size() + 8);
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (i + 1 < caption.size()) {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsMenuSeparatorCaption(std::string_view caption) {
  return caption == "-";
}

TMenuImageCache::~TMenuImageCache() {
  Clear();
}

// Hashes the bytes, not the pointer: two shared pointers holding equal images land on one entry,
// and the first one stays as the key.
std::size_t TMenuImageCache::TKeyHash::operator()(
    const std::shared_ptr<const std::string>& key) const {
  return std::hash<std::string_view>()(*key);
}

// Null entries are remembered failed decodes, so there is nothing to destroy for them.
void TMenuImageCache::Clear() {
  for (auto& [bytes, surface] : FSurfaces) {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
  FSurfaces.clear();
}

cairo_surface_t* TMenuImageCache::Surface(const std::shared_ptr<const std::string>& bytes,
                                          int scale) {
  if (!bytes || bytes->empty()) return nullptr;
  if (scale < 1) scale = 1;
  // Surfaces are decoded at pixel sizes for one scale only, so a new scale throws every entry
  // away.
  if (scale != FScale) {
    Clear();
    FScale = scale;
  }
  if (const auto it = FSurfaces.find(bytes); it != FSurfaces.end()) return it->second;
  cairo_surface_t* surface = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // The loader calls SizePrepared while write and close run, and it writes into this local.
  TImageSize want{kImageSize * scale};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(SizePrepared), &want);
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  // The loader is closed whatever write returned. A failure or a refusal leaves the surface null.
  if (written && closed && !want.Refused) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      // The surface gets the scale as its device scale, so a 32-pixel decode at scale 2 draws at
      // 16 logical pixels.
      surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, nullptr);
    }
  }
  g_object_unref(loader);
  // A failed decode is stored as null, so the same bytes are not decoded again until the scale
  // changes or Clear runs.
  FSurfaces.emplace(bytes, surface);
  return surface;
}

GtkWidget* NewMenuItem(const std::string& caption, bool enabled, cairo_surface_t* image,
                       std::function<void()> onActivate) {
  GtkWidget* item = nullptr;
  if (IsMenuSeparatorCaption(caption)) {
    item = gtk_separator_menu_item_new();
  } else {
    // A plain label until the item gets an image: most items have none, and the plain form
    // is much cheaper to make in large menus.
    item = gtk_menu_item_new_with_mnemonic("");
    SetCaption(gtk_bin_get_child(GTK_BIN(item)), caption);
    // Only an item with an image gets the box layout; UpdateMenuItem makes it later if an image
    // arrives.
    if (image != nullptr) SetImage(ImageLayout(item), image);
  }
  gtk_widget_set_sensitive(item, enabled);
  if (onActivate) {
    // The handler lives on the heap, and the destroy-notify deletes it when the connection goes
    // with the item.
    auto* handler = new std::function<void()>(std::move(onActivate));
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          // A copy: the handler may rebuild the menu and destroy this item.
          std::function<void()> run = *static_cast<std::function<void()>*>(data);
          run();
        }),
        handler, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
        GConnectFlags(0));
  }
  gtk_widget_show_all(item);
  return item;
}

bool UpdateMenuItem(GtkWidget* item, const std::string& caption, bool enabled,
                    cairo_surface_t* image) {
  // A separator has no label or image to update, and a plain item cannot become a separator in
  // place.
  const bool separator = GTK_IS_SEPARATOR_MENU_ITEM(item);
  if (separator != IsMenuSeparatorCaption(caption)) return false;
  if (!separator) {
    GtkWidget* picture = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(item), kImageKey));
    // The image layout is made once, on the first image. With a null image, an item that has none
    // stays plain.
    if (picture == nullptr && image != nullptr) picture = ImageLayout(item);
    GtkWidget* label = picture != nullptr
                           ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(item), kLabelKey))
                           : gtk_bin_get_child(GTK_BIN(item));
    SetCaption(label, caption);
    if (picture != nullptr) SetImage(picture, image);
  }
  gtk_widget_set_sensitive(item, enabled);
  return true;
}

namespace {

guint KeyvalOf(std::string_view key) {
  // A single character matches by its lowercase form, so "S" gives the keyval of "s"; Shift is a
  // separate modifier.
  if (key.size() == 1) return gdk_unicode_to_keyval(g_ascii_tolower(key[0]));
  if (key.size() >= 2 && key[0] == 'F' && g_ascii_isdigit(key[1])) {
    const int number = std::atoi(std::string(key.substr(1)).c_str());
    // "F5" gives GDK_KEY_F1 + 4; "F0" and "F25" give 0, which callers treat as no key.
    return number >= 1 && number <= 24 ? GDK_KEY_F1 + static_cast<guint>(number - 1) : 0;
  }
  static constexpr struct {
    std::string_view Key;
    guint Keyval;
  } kNamed[] = {
      {"Enter", GDK_KEY_Return},   {"Escape", GDK_KEY_Escape},       {"Space", GDK_KEY_space},
      {"Tab", GDK_KEY_Tab},        {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
      {"Insert", GDK_KEY_Insert},  {"Home", GDK_KEY_Home},           {"End", GDK_KEY_End},
      {"PageUp", GDK_KEY_Page_Up}, {"PageDown", GDK_KEY_Page_Down},  {"Up", GDK_KEY_Up},
      {"Down", GDK_KEY_Down},      {"Left", GDK_KEY_Left},           {"Right", GDK_KEY_Right},
      {"Plus", GDK_KEY_plus},      {"Minus", GDK_KEY_minus},         {"Comma", GDK_KEY_comma},
      {"Period", GDK_KEY_period},  {"Slash", GDK_KEY_slash},
  };
  // Names match exactly, so "pageup" is not found and gives 0.
  for (const auto& named : kNamed) {
    if (named.Key == key) return named.Keyval;
  }
  return 0;
}

}  // namespace

TMenuShortcuts::TMenuShortcuts(GtkWindow* window)
    : FWindow(GTK_WINDOW(g_object_ref(window))), FGroup(gtk_accel_group_new()) {
  gtk_window_add_accel_group(FWindow, FGroup);
}

TMenuShortcuts::~TMenuShortcuts() {
  gtk_window_remove_accel_group(FWindow, FGroup);
  g_object_unref(FGroup);
  g_object_unref(FWindow);
}

bool TMenuShortcuts::Add(GtkWidget* item, std::string_view key, bool ctrl, bool shift, bool alt) {
  const guint keyval = KeyvalOf(key);
  // An unknown key or a separator is refused before anything is recorded in FTaken.
  if (keyval == 0 || GTK_IS_SEPARATOR_MENU_ITEM(item)) return false;
  guint mask = 0;
  if (ctrl) mask |= GDK_CONTROL_MASK;
  if (shift) mask |= GDK_SHIFT_MASK;
  if (alt) mask |= GDK_MOD1_MASK;
  const std::pair<guint, guint> keys{keyval, mask};
  // FTaken holds (keyval, modifier mask) pairs; a second item asking for taken keys gets false,
  // and the first keeps them.
  if (std::find(FTaken.begin(), FTaken.end(), keys) != FTaken.end()) return false;
  FTaken.push_back(keys);
  // The item's accelerator label shows the accelerators of its item; a destroyed item takes
  // its accelerator out of the group.
  gtk_widget_add_accelerator(item, "activate", FGroup, keyval, static_cast<GdkModifierType>(mask),
                             GTK_ACCEL_VISIBLE);
  return true;
}

GtkWidget* MenuItemSubmenu(GtkWidget* item) {
  // Later calls find the submenu made by the first call and return it.
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
  if (submenu == nullptr) {
    submenu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
  }
  return submenu;
}

}  // namespace kru
