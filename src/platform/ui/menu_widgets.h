#pragma once
// GTK menu items with the captions, access keys and images of a classic desktop menu:
// "&" marks the access key, "&&" is a literal ampersand, a caption "-" is a separator line,
// images are drawn at 16 by 16 logical pixels and greyed with a disabled item.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kru {

// The caption in GTK's mnemonic form: "&" becomes "_", "&&" a literal "&", "_" stays literal.
std::string MenuMnemonicCaption(std::string_view caption);
bool IsMenuSeparatorCaption(std::string_view caption);

// Decoded menu images, one per distinct content, for one scale factor at a time.
class TMenuImageCache {
 public:
  TMenuImageCache() = default;
  ~TMenuImageCache();
  TMenuImageCache(const TMenuImageCache&) = delete;
  TMenuImageCache& operator=(const TMenuImageCache&) = delete;

  // The image drawn at 16 by 16 logical pixels for `scale`; nullptr when the bytes are no
  // image GdkPixbuf reads (PNG, JPEG, SVG, ICO, ...) or an image of more than 4096 by 4096
  // pixels other than SVG. The cache keeps the surface.
  cairo_surface_t* Surface(const std::shared_ptr<const std::string>& bytes, int scale);
  void Clear();

 private:
  struct TKeyHash {
    std::size_t operator()(const std::shared_ptr<const std::string>& key) const;
  };
  struct TKeyEqual {
    bool operator()(const std::shared_ptr<const std::string>& a,
                    const std::shared_ptr<const std::string>& b) const {
      return *a == *b;
    }
  };
  int FScale = 0;
  std::unordered_map<std::shared_ptr<const std::string>, cairo_surface_t*, TKeyHash, TKeyEqual>
      FSurfaces;
};

// A new menu item (a separator for "-"). `onActivate`, when given, runs on a click.
GtkWidget* NewMenuItem(const std::string& caption, bool enabled, cairo_surface_t* image,
                       std::function<void()> onActivate);
// Changes an item made by NewMenuItem; false when it would have to turn into or out of a
// separator (the caller makes a new item then).
bool UpdateMenuItem(GtkWidget* item, const std::string& caption, bool enabled,
                    cairo_surface_t* image);
// The keyboard shortcuts of one window's menu items: a key with its modifiers clicks the item
// while the window has the focus, the page's view included, and shows beside the caption.
class TMenuShortcuts {
 public:
  explicit TMenuShortcuts(GtkWindow* window);
  ~TMenuShortcuts();
  TMenuShortcuts(const TMenuShortcuts&) = delete;
  TMenuShortcuts& operator=(const TMenuShortcuts&) = delete;

  // `key` is spelled as TMenuShortcut spells it ("S", "5", "F5", "PageUp", ...). False when no
  // key has that name, or when an item given since the last Forget() has the same keys: the
  // first one keeps them. An item's shortcut goes with the item.
  bool Add(GtkWidget* item, std::string_view key, bool ctrl, bool shift, bool alt);
  // A new set of items follows.
  void Forget() { FTaken.clear(); }

 private:
  GtkWindow* FWindow;
  GtkAccelGroup* FGroup;
  std::vector<std::pair<guint, guint>> FTaken;
};
// The item's submenu, made on first use.
GtkWidget* MenuItemSubmenu(GtkWidget* item);

}  // namespace kru
